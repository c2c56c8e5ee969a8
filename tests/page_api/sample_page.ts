// A page's code against docs/velmoria-host.d.ts: the right uses compile, and each wrong use
// below is marked as an expected type error, so tsc fails when one is not.

async function samplePage(): Promise<void> {
  const title: string = await velmoriaHost.invoke("window:title");
  const full: boolean = await window.velmoriaHost.invoke("window:is_fullscreen", { label: "main" });
  const monitor = await velmoriaHost.invoke("window:current_monitor");
  const scale: number | undefined = monitor?.scale_factor;
  const rid: number = await velmoriaHost.invoke("image:from_pixels", {
    width: 1,
    height: 1,
    rgba: "AAAAAA==",
    frame: velmoriaHost.frame,
  });
  const size: VelmoriaSize = await velmoriaHost.invoke("image:size", { rid });
  const chosen: string | string[] | null = await velmoriaHost.dialog.open({ multiple: true });
  const leave: boolean = await velmoriaHost.dialog.ask("Leave?", { kind: "warning" });
  const stop = await velmoriaHost.event.listen("score/changed", (item) => {
    const payload: unknown = item.payload;
    void payload;
  });
  await stop();
  await velmoriaHost.hotkey.register("Ctrl+Shift+K", (item) => void item.state);
  await velmoriaHost.placement.moveTo("top_right");
  void [title, full, scale, size, chosen, leave];

  // @ts-expect-error: a required argument is missing
  await velmoriaHost.invoke("window:set_title", {});
  // @ts-expect-error: an argument of the wrong type
  await velmoriaHost.invoke("image:size", { rid: "1" });
  // @ts-expect-error: arguments a command does not take
  await velmoriaHost.invoke("app:name", { name: "x" });
  // @ts-expect-error: a refused command is not in the page API
  await velmoriaHost.invoke("window:set_fullscreen", { fullscreen: true });
  // @ts-expect-error: the answer's type is the command's
  const wrong: string = await velmoriaHost.invoke("window:is_fullscreen");
  // @ts-expect-error: a box kind that is not one
  await velmoriaHost.dialog.message("Saved.", { kind: "success" });
  // @ts-expect-error: a place that is not a position
  await velmoriaHost.placement.moveTo("middle");
  // @ts-expect-error: the page API is read-only
  velmoriaHost.frame = "x";
  void wrong;
}

void samplePage;
