// The window-positioning service's page part.
(function (bridge) {
  "use strict";
  bridge.host.placement = {
    // position: "center", "top_left", "top_right", "bottom_left", "bottom_right",
    // "top_center", "bottom_center", "left_center" or "right_center".
    moveTo(position) {
      return bridge.invoke(commands.placement.move_to, { position: position });
    },
  };
})
