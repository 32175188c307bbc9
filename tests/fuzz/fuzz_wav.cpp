// Feeds arbitrary bytes to the WAV reader and the static load, as a pack entry at an offset of an
// open file: the first byte chooses the offset and whether the entry's size bounds it.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "headless/headless.h"
#include "sound/sound_manager.h"
#include "sound/wave_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  int fd = ::memfd_create("wav", MFD_CLOEXEC);
  if (fd < 0) return 0;
  const int64_t offset = data[0] & 0x7F;
  std::vector<uint8_t> file(static_cast<size_t>(offset), 0xA5);
  file.insert(file.end(), data + 1, data + size);
  if (::write(fd, file.data(), file.size()) != static_cast<ssize_t>(file.size())) {
    ::close(fd);
    return 0;
  }
  const int64_t bound = (data[0] & 0x80) != 0 ? static_cast<int64_t>(size - 1) / 2 : -1;
  {
    TWaveReader r;
    if (r.OpenHandle(fd, offset, bound) && r.FindData()) {
      std::vector<uint8_t> out(std::min<uint32_t>(r.DataSize(), 1u << 16) + 7);
      r.Read(static_cast<uint32_t>(out.size()), out.data());
      for (int i = 0; i < 3; ++i) r.ReadLooped(static_cast<uint32_t>(out.size()), out.data());
    }
  }
  {
    plat::headless::Platform platform;
    TDirectSoundManager manager;
    if (manager.Create(1) && manager.CreatePrimary(44100) && manager.CreateChannels(1)) {
      TDSBuffer& channel = *manager.Channel(0);
      if (channel.LoadWaveHandle(fd, offset, manager.device.get(), bound)) {
        channel.Play(true);
        platform.clock.Advance(5);
      }
    }
  }
  ::close(fd);
  return 0;
}
