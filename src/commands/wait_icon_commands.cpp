// Commands 89 and 90: the wait icons' switch and their frames' place in a layer's image.
#include "commands/wait_icon_commands.h"

#include "scenes/wait_icons.h"
#include "script/command_table.h"
#include "script/qsb_machine.h"

namespace {

int32_t PopInt() { return gScript->Pop().value; }

}  // namespace

int32_t EnableWaitIcon() {
  bool on = PopInt() != 0;
  if (TWaitIcon* icon = WaitIconAt(PopInt())) icon->enabled = on ? 1 : 0;
  return FinishCommand();
}

int32_t SetWaitIcon() {
  int32_t ms = PopInt();
  int32_t frames = PopInt();
  int32_t h = PopInt();
  int32_t w = PopInt();
  int32_t sy = PopInt();
  int32_t sx = PopInt();
  int32_t y = PopInt();
  int32_t x = PopInt();
  int32_t layer = PopInt();
  if (TWaitIcon* icon = WaitIconAt(PopInt())) {
    icon->layer = layer;
    icon->x = x;
    icon->y = y;
    icon->sourceX = sx;
    icon->sourceY = sy;
    icon->width = w;
    icon->height = h;
    icon->frameCount = frames;
    icon->timer.SetInterval(static_cast<uint32_t>(ms));
  }
  return FinishCommand();
}
