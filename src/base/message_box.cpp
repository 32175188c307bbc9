// Engine texts and the modal boxes that report to the user.
#include "base/message_box.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/encoding.h"
#include "platform/platform.h"

const char* SJ(const char* utf8) {
  // Never destroyed: destructors of other process-wide objects may still ask for texts at exit.
  static std::mutex& mutex = *new std::mutex;
  static auto& cache = *new std::map<std::string, std::unique_ptr<std::string>>;
  std::lock_guard<std::mutex> lock(mutex);
  auto& slot = cache[utf8];
  if (!slot) slot = std::make_unique<std::string>(plat::Utf8ToSjis(utf8));
  return slot->c_str();
}

namespace {

InWindowBoxFunction gInWindowBoxes = nullptr;

}  // namespace

void SetInWindowBoxes(InWindowBoxFunction show) { gInWindowBoxes = show; }

plat::BoxAnswer ShowBox(plat::WindowHandle owner, std::string_view textSjis,
                        std::string_view captionSjis, plat::BoxButtons buttons) {
  // A box whose owner is gone has no owner.
  const plat::Backend& backend = plat::Current();
  if (owner != plat::kNoWindow && (!backend.windows || !backend.windows->IsWindow(owner))) {
    owner = plat::kNoWindow;
  }
  // Whoever owns it, a box shows centred in the game window once that window exists.
  if (gInWindowBoxes) {
    if (std::optional<plat::BoxAnswer> answer = gInWindowBoxes(textSjis, captionSjis, buttons)) {
      return *answer;
    }
  }
  return plat::dialogs().MessageBox(owner, textSjis, captionSjis, buttons);
}
