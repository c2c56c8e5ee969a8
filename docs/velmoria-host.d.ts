// The page API of window.velmoriaHost. Written by tools/page_api.cpp from the command table;
// do not edit. Refresh with `cmake --build --preset dev --target page-api-docs`.

/** A place in physical pixels. */
type VelmoriaPoint = { x: number; y: number };

/** A size in pixels. */
type VelmoriaSize = { width: number; height: number };

/** A monitor: its whole area and the part not taken by panels, in physical pixels. */
type VelmoriaMonitor = { name: string | null; position: VelmoriaPoint; size: VelmoriaSize; work_area: { position: VelmoriaPoint; size: VelmoriaSize }; scale_factor: number };

/** A place on a monitor. */
type VelmoriaPosition = "center" | "top_left" | "top_right" | "bottom_left" | "bottom_right" | "top_center" | "bottom_center" | "left_center" | "right_center";

/** A kind of file a dialog offers; extensions without the dot. */
type VelmoriaFileFilter = { name: string; extensions: string[] };

/** A notification shown. */
type VelmoriaNotification = { id: number; title: string; body: string };

/** A notification channel. */
type VelmoriaChannel = { id: string; name: string };

/** An event as a listener gets it (id: the listener's). */
type VelmoriaEventItem = { event: string; id: number; payload: unknown };

/** A press or release of a page's shortcut. */
type VelmoriaShortcutItem = { shortcut: string; id: number; state: "Pressed" | "Released" };

/** What a notification listener gets. */
type VelmoriaNotificationItem = { type: "closed"; id: number } | { type: "action"; id: number; action: string };

/** What a menu resource is: a menu (a menu bar or popup), a submenu (an entry that opens entries), a plain, check or icon entry, or a separator. */
type VelmoriaMenuKind = "menu" | "submenu" | "entry" | "check" | "separator" | "icon";

/** An entry as `menu:entries` lists it (no text for separators, a mark for check entries only). */
type VelmoriaMenuEntry = { rid: number; kind: VelmoriaMenuKind; id: string; text?: string; enabled?: boolean; checked?: boolean };

/** A click on an entry; checked for check entries, already flipped. */
type VelmoriaMenuClick = { id: string; rid: number; checked?: boolean };

/** An event of a page's tray icon: the pointer on the screen in physical pixels; the button for clicks and double clicks, its state for clicks. Linux panels report finished clicks only (no pointer movement); Windows reports presses, releases, enter, move and leave. */
type VelmoriaTrayEvent = { id: string; rid: number; type: "click" | "double_click" | "enter" | "move" | "leave"; position: VelmoriaPoint; button?: "left" | "right" | "middle"; button_state?: "up" | "down" };

/** The commands a built-in page or a page of the maker's web site may call. */
interface VelmoriaCommands {
  /**
   * Read the application's name.
   * Answer: The application's name.
   */
  "app:name": {
    args: Record<string, never>;
    answer: string;
  };
  /**
   * Read the application's version.
   * Answer: The application's version, such as "1.2.5".
   */
  "app:version": {
    args: Record<string, never>;
    answer: string;
  };
  /**
   * Read the version of the application platform.
   * Answer: The version of the web engine the pages run in.
   */
  "app:platform_version": {
    args: Record<string, never>;
    answer: string;
  };
  /**
   * Send an event to every listener.
   * Answer: Once the event is handed to every listener of it, in every page.
   * @throws Invalid args `event` ...: longer than 256 bytes
   */
  "event:emit": {
    args: {
      /** The event's name: letters, digits, -, /, : and _; at most 256 bytes */
      event: string;
      /** Any JSON value, handed to the listeners */
      payload?: unknown;
    };
    answer: null;
  };
  /**
   * Send an event to one target.
   * Answer: Once the event is handed to the target's listeners.
   * @throws Invalid args `event` ...: longer than 256 bytes
   * @throws Invalid args `target` ...: longer than 256 bytes
   */
  "event:emit_to": {
    args: {
      /** The event's name: letters, digits, -, /, : and _; at most 256 bytes */
      event: string;
      /** The label of the window or web view whose listeners hear it; at most 256 bytes */
      target: string;
      /** Any JSON value, handed to the listeners */
      payload?: unknown;
    };
    answer: null;
  };
  /**
   * Start listening to an event.
   * Answer: The listener's id; each event then reaches the handler as a `VelmoriaEventItem`, until the document goes.
   * @throws Invalid args `event` ...: longer than 256 bytes
   * @throws Too many event listeners
   */
  "event:listen": {
    args: {
      /** The event's name: letters, digits, -, /, : and _; at most 256 bytes */
      event: string;
      /** The page's callback id; the helpers of `velmoriaHost` fill it in */
      handler: number;
      /** The calling document's token, `velmoriaHost.frame`: the document that holds what the command makes */
      frame: string;
    };
    answer: number;
  };
  /**
   * Stop listening to an event.
   * Answer: The listener stops; an id the page does not hold changes nothing.
   * @throws Invalid args `event` ...: longer than 256 bytes
   */
  "event:unlisten": {
    args: {
      /** The event's name: letters, digits, -, /, : and _; at most 256 bytes */
      event: string;
      /** The listener's id, as `event:listen` answered */
      id: number;
    };
    answer: null;
  };
  /**
   * Make an image from encoded bytes.
   * Answer: The new image's handle, held by the calling document.
   * @throws Invalid args `bytes` ...: larger than 16777216 bytes / expected standard Base64
   * @throws The image is not a PNG, JPEG or ICO file
   * @throws The image cannot be decoded (and why)
   * @throws The image is too large: at most 16384 pixels a side and 16777216 pixels in all
   * @throws This page holds 1000 resources already; release some with resource:release first
   * @throws This page's resources weigh 160 MiB at most; release some with resource:release first
   */
  "image:from_encoded": {
    args: {
      /** A PNG, JPEG or ICO file in standard Base64, at most 16 MiB */
      bytes: string;
      /** The calling document's token, `velmoriaHost.frame`: the document that holds what the command makes */
      frame: string;
    };
    answer: number;
  };
  /**
   * Make an image from a file path.
   * Answer: The new image's handle, held by the calling document.
   * @throws Invalid args `path` ...: longer than 32768 bytes
   * @throws Invalid args `path` for command `image:from_file`: a page may read only a file the player chose in a file dialog, or one in the application's data folder
   * @throws Invalid args `path` ...: no file at PATH / PATH is not a regular file
   * @throws The file is larger than 16777216 bytes
   * @throws The image cannot be decoded (and why)
   * @throws This page holds 1000 resources already; release some with resource:release first
   * @throws This page's resources weigh 160 MiB at most; release some with resource:release first
   */
  "image:from_file": {
    args: {
      /** An absolute path to a file the player chose in a file-open dialog of the dialog service during this run, or to one in the application's own data folder; at most 32768 bytes */
      path: string;
      /** The calling document's token, `velmoriaHost.frame`: the document that holds what the command makes */
      frame: string;
    };
    answer: number;
  };
  /**
   * Make an image from raw pixels.
   * Answer: The new image's handle, held by the calling document.
   * @throws Invalid args `rgba` ...: larger than 16777216 bytes / expected standard Base64
   * @throws An image needs a width and a height of at least 1
   * @throws The image is too large: at most 16384 pixels a side and 16777216 pixels in all
   * @throws Invalid args `rgba` ...: expected width x height x 4 = N bytes, got M
   * @throws This page holds 1000 resources already; release some with resource:release first
   * @throws This page's resources weigh 160 MiB at most; release some with resource:release first
   */
  "image:from_pixels": {
    args: {
      /** Whole pixels, 1 to 16384 */
      width: number;
      /** Whole pixels, 1 to 16384 */
      height: number;
      /** Width x height x 4 bytes in standard Base64: red, green, blue and alpha (not premultiplied) of each pixel, rows from the top */
      rgba: string;
      /** The calling document's token, `velmoriaHost.frame`: the document that holds what the command makes */
      frame: string;
    };
    answer: number;
  };
  /**
   * Read an image's pixels.
   * Answer: The image's pixels in standard Base64, as `image:from_pixels` takes them.
   * @throws No image with id RID
   */
  "image:pixels": {
    args: {
      /** An image handle this page holds */
      rid: number;
    };
    answer: string;
  };
  /**
   * Read an image's size.
   * Answer: The image's size in pixels.
   * @throws No image with id RID
   */
  "image:size": {
    args: {
      /** An image handle this page holds */
      rid: number;
    };
    answer: VelmoriaSize;
  };
  /**
   * Make a menu or menu entry.
   * Answer: The new menu's or entry's handle, held by the calling document; a click then reaches the nearest handler as a `VelmoriaMenuClick`, a check entry's mark already flipped.
   * @throws Invalid args `id` ...: longer than 256 bytes
   * @throws Invalid args `text` ...: longer than 1024 bytes
   * @throws Invalid args `kind` ...: expected one of "menu", "submenu", "entry", "check", "separator", "icon"
   * @throws Invalid args `NAME` ...: a menu entry of kind "KIND" has no text / cannot be enabled or disabled / has no mark / takes no accelerator / has no icon / holds no entries
   * @throws Invalid args `accelerator` ...: why the text names no key
   * @throws Invalid args `icon` ...: no image with id N
   * @throws Menu entry N is in a menu already; remove it first / a menu cannot be an entry of another; make a submenu / menu entry N is given twice / a submenu cannot hold itself / menus nest at most 16 deep (nothing is added when any entry fails)
   * @throws This page holds 1000 resources already; release some with resource:release first
   */
  "menu:create": {
    args: {
      /** The calling document's token, `velmoriaHost.frame`: the document that holds the menu */
      frame: string;
      /** What to make */
      kind: VelmoriaMenuKind;
      /** A text of the page's choosing, given back in clicks and found by `menu:find`; at most 256 bytes */
      id?: string;
      /** The entry's text (not for menus and separators); at most 1024 bytes */
      text?: string;
      /** Whether it can be chosen; true when absent (not for menus and separators) */
      enabled?: boolean;
      /** A check entry's mark; false when absent */
      checked?: boolean;
      /** A key with modifiers, such as "Ctrl+Shift+S", working while the window has the focus and the menu is its menu bar (entries, check and icon entries) */
      accelerator?: string | null;
      /** An image this page holds, copied (icon entries only) */
      icon?: number | null;
      /** The first entries of a menu or submenu, in order */
      entries?: number[];
      /** The page's callback id for clicks on it or on entries below it that have none; `velmoriaHost.menu.create` fills it in */
      handler?: number;
    };
    answer: number;
  };
  /**
   * Make the default menu.
   * Answer: A new menu holding the submenu "Edit" (id edit) with Undo, Redo, a separator, Cut, Copy, Paste and Select All (ids undo, redo, cut, copy, paste, select_all); its entries are resources of the document too.
   * @throws This page holds 1000 resources already; release some with resource:release first
   */
  "menu:create_default": {
    args: {
      /** The calling document's token, `velmoriaHost.frame` */
      frame: string;
      /** The page's callback id for clicks on its entries */
      handler?: number;
    };
    answer: number;
  };
  /**
   * Find an entry by id.
   * Answer: The first entry below the menu with that id (depth first, in order), or null.
   * @throws Invalid args `id` ...: longer than 256 bytes
   * @throws No menu or menu entry with id RID
   * @throws Menu entry RID holds no entries
   */
  "menu:find": {
    args: {
      /** A menu or submenu this page holds */
      rid: number;
      /** The entry's id, as given to `menu:create`; at most 256 bytes */
      id: string;
    };
    answer: number | null;
  };
  /**
   * Append entries.
   * Answer: Once the entries are at the end.
   * @throws No menu or menu entry with id RID
   * @throws Menu entry RID holds no entries
   * @throws Menu entry N is in a menu already; remove it first / a menu cannot be an entry of another; make a submenu / menu entry N is given twice / a submenu cannot hold itself / menus nest at most 16 deep (nothing is added when any entry fails)
   */
  "menu:append": {
    args: {
      /** A menu or submenu this page holds */
      rid: number;
      /** Entries this page holds that are in no menu yet, in order */
      entries: number[];
    };
    answer: null;
  };
  /**
   * Prepend entries.
   * Answer: Once the entries are at the start.
   * @throws No menu or menu entry with id RID
   * @throws Menu entry RID holds no entries
   * @throws Menu entry N is in a menu already; remove it first / a menu cannot be an entry of another; make a submenu / menu entry N is given twice / a submenu cannot hold itself / menus nest at most 16 deep (nothing is added when any entry fails)
   */
  "menu:prepend": {
    args: {
      /** A menu or submenu this page holds */
      rid: number;
      /** Entries this page holds that are in no menu yet, in order */
      entries: number[];
    };
    answer: null;
  };
  /**
   * Insert entries at a position.
   * Answer: Once the entries are at the position (the number of entries: at the end).
   * @throws No menu or menu entry with id RID
   * @throws Menu entry RID holds no entries
   * @throws Menu entry N is in a menu already; remove it first / a menu cannot be an entry of another; make a submenu / menu entry N is given twice / a submenu cannot hold itself / menus nest at most 16 deep (nothing is added when any entry fails)
   * @throws Invalid args `position` ...: expected 0 to COUNT
   */
  "menu:insert": {
    args: {
      /** A menu or submenu this page holds */
      rid: number;
      /** Entries this page holds that are in no menu yet, in order */
      entries: number[];
      /** 0 for the first place */
      position: number;
    };
    answer: null;
  };
  /**
   * Remove an entry.
   * Answer: Once the entry is out of the menu; it stays the page's, to be added elsewhere.
   * @throws No menu or menu entry with id RID
   * @throws Menu entry RID holds no entries
   * @throws Menu entry N is not in menu M
   */
  "menu:remove": {
    args: {
      /** A menu or submenu this page holds */
      rid: number;
      /** An entry of the menu */
      entry: number;
    };
    answer: null;
  };
  /**
   * Remove the entry at a position.
   * Answer: The handle of the entry taken out.
   * @throws No menu or menu entry with id RID
   * @throws Menu entry RID holds no entries
   * @throws Invalid args `position` ...: expected 0 to COUNT - 1
   * @throws The menu has no entries
   */
  "menu:remove_at": {
    args: {
      /** A menu or submenu this page holds */
      rid: number;
      /** 0 for the first place */
      position: number;
    };
    answer: number;
  };
  /**
   * List a menu's entries.
   * Answer: The menu's entries, in order.
   * @throws No menu or menu entry with id RID
   * @throws Menu entry RID holds no entries
   */
  "menu:entries": {
    args: {
      /** A menu or submenu this page holds */
      rid: number;
    };
    answer: VelmoriaMenuEntry[];
  };
  /**
   * Read an entry's text.
   * Answer: The entry's text.
   * @throws No menu or menu entry with id RID
   * @throws Menu entry RID has no text
   */
  "menu:label": {
    args: {
      /** A menu entry this page holds */
      rid: number;
    };
    answer: string;
  };
  /**
   * Set an entry's text.
   * Answer: Once the text is set.
   * @throws Invalid args `text` ...: longer than 1024 bytes
   * @throws No menu or menu entry with id RID
   * @throws Menu entry RID has no text
   */
  "menu:set_label": {
    args: {
      /** A menu entry this page holds */
      rid: number;
      /** The new text, at most 1024 bytes; at most 1024 bytes */
      text: string;
    };
    answer: null;
  };
  /**
   * Ask whether an entry is enabled.
   * Answer: Whether the entry can be chosen.
   * @throws No menu or menu entry with id RID
   * @throws Menu entry RID cannot be enabled or disabled
   */
  "menu:is_enabled": {
    args: {
      /** A menu entry this page holds */
      rid: number;
    };
    answer: boolean;
  };
  /**
   * Set whether an entry is enabled.
   * Answer: Once it is set.
   * @throws No menu or menu entry with id RID
   * @throws Menu entry RID cannot be enabled or disabled
   */
  "menu:set_enabled": {
    args: {
      /** A menu entry this page holds */
      rid: number;
      /** Whether it can be chosen: a disabled entry is grey and delivers nothing */
      enabled: boolean;
    };
    answer: null;
  };
  /**
   * Ask whether a check entry is checked.
   * Answer: Whether the check entry is marked.
   * @throws No menu or menu entry with id RID
   * @throws Menu entry RID is not a check entry
   */
  "menu:is_checked": {
    args: {
      /** A menu entry this page holds */
      rid: number;
    };
    answer: boolean;
  };
  /**
   * Set whether a check entry is checked.
   * Answer: Once it is set.
   * @throws No menu or menu entry with id RID
   * @throws Menu entry RID is not a check entry
   */
  "menu:set_checked": {
    args: {
      /** A menu entry this page holds */
      rid: number;
      /** The mark; setting it delivers nothing */
      checked: boolean;
    };
    answer: null;
  };
  /**
   * Set an entry's accelerator.
   * Answer: Once it is set.
   * @throws No menu or menu entry with id RID
   * @throws Menu entry RID takes no accelerator
   * @throws Invalid args `accelerator` ...: why the text names no key
   */
  "menu:set_accelerator": {
    args: {
      /** A menu entry this page holds */
      rid: number;
      /** A key with modifiers, such as "Ctrl+Shift+S"; null clears it */
      accelerator: string | null;
    };
    answer: null;
  };
  /**
   * Set an entry's icon.
   * Answer: Once it is set.
   * @throws No menu or menu entry with id RID
   * @throws Menu entry RID is not an icon entry
   * @throws Invalid args `icon` ...: no image with id N
   */
  "menu:set_icon": {
    args: {
      /** A menu entry this page holds */
      rid: number;
      /** An image this page holds, copied; null clears it */
      icon: number | null;
    };
    answer: null;
  };
  /**
   * Pop a menu up.
   * Answer: Once the menu is shown at the pointer in the calling page's window; a choice comes as a click. A menu pops up only right after the player's click or menu key in the page, while the window has the focus and the pointer is over it.
   * @throws No menu or menu entry with id RID
   * @throws Menu entry RID holds no entries
   * @throws The menu has no entries
   * @throws The window is not on screen
   * @throws A menu pops up only while the window has the focus
   * @throws A menu pops up only while the pointer is over the window
   * @throws A menu pops up only right after a click or the menu key in the page
   */
  "menu:popup": {
    args: {
      /** A menu or submenu this page holds */
      rid: number;
    };
    answer: null;
  };
  /**
   * Install a menu as the application menu.
   * Answer: Once the menu is the menu bar of every window without one of its own; it stays until another is installed, null is sent, or the menu or its document goes.
   * @throws No menu or menu entry with id RID
   * @throws Only a menu of kind "menu" can be a menu bar
   */
  "menu:install_app_menu": {
    args: {
      /** A menu of kind "menu" this page holds; null takes it away */
      rid: number | null;
    };
    answer: null;
  };
  /**
   * Install a menu as a window's menu.
   * Answer: Once the menu is the menu bar of the calling page's window (above the page); it stays until another is installed, null is sent, or the menu or its document goes.
   * @throws No menu or menu entry with id RID
   * @throws Only a menu of kind "menu" can be a menu bar
   */
  "menu:install_window_menu": {
    args: {
      /** A menu of kind "menu" this page holds; null takes it away */
      rid: number | null;
    };
    answer: null;
  };
  /**
   * Install a menu as the help menu (macOS only).
   * Answer: Nothing: this menu exists on macOS only.
   * @throws The help menu exists on macOS only
   * @throws No menu or menu entry with id RID
   */
  "menu:install_help_menu": {
    args: {
      /** A menu this page holds */
      rid: number;
    };
    answer: never;
  };
  /**
   * Install a menu as the window-list menu (macOS only).
   * Answer: Nothing: this menu exists on macOS only.
   * @throws The window-list menu exists on macOS only
   * @throws No menu or menu entry with id RID
   */
  "menu:install_window_list_menu": {
    args: {
      /** A menu this page holds */
      rid: number;
    };
    answer: never;
  };
  /**
   * Show a notification.
   * Answer: The notification's id, once the desktop shows it (its body as text, never markup).
   * @throws Invalid args `title` ...: longer than 256 bytes
   * @throws Invalid args `body` ...: longer than 4096 bytes
   * @throws Too many notifications: a page may show 10 in 10 seconds
   * @throws Why the desktop could not show it
   */
  "notification:show": {
    args: {
      /** The notification's title; at most 256 bytes */
      title: string;
      /** Its text; empty when absent; at most 4096 bytes */
      body?: string;
    };
    answer: number;
  };
  /**
   * Show a notification (second form).
   * Answer: The same as `notification:show`.
   * @throws Invalid args `title` ...: longer than 256 bytes
   * @throws Invalid args `body` ...: longer than 4096 bytes
   * @throws Too many notifications: a page may show 10 in 10 seconds
   * @throws Why the desktop could not show it
   */
  "notification:post": {
    args: {
      /** The notification's title; at most 256 bytes */
      title: string;
      /** Its text; empty when absent; at most 4096 bytes */
      body?: string;
    };
    answer: number;
  };
  /**
   * Send a batch of notifications.
   * Answer: Their ids, in the order the desktop showed them.
   * @throws Invalid args `notifications` ...: holds a text longer than 4096 bytes
   * @throws Too many notifications: a page may show 10 in 10 seconds
   * @throws The first reason the desktop could not show one
   */
  "notification:post_batch": {
    args: {
      /** At most 64 notifications; each text in it at most 4096 bytes */
      notifications: { title: string; body?: string }[];
    };
    answer: number[];
  };
  /**
   * Cancel notifications.
   * Answer: Nothing is ever scheduled, so nothing is cancelled.
   */
  "notification:cancel": {
    args: {
      /** Scheduled notifications to cancel */
      ids?: number[];
    };
    answer: null;
  };
  /**
   * List pending notifications.
   * Answer: None: nothing is ever scheduled.
   */
  "notification:pending": {
    args: Record<string, never>;
    answer: [];
  };
  /**
   * List active notifications.
   * Answer: The notifications shown and not yet closed, the latest 64 at most.
   */
  "notification:active": {
    args: Record<string, never>;
    answer: VelmoriaNotification[];
  };
  /**
   * Remove active notifications.
   * Answer: Those of them still shown are closed.
   */
  "notification:remove_active": {
    args: {
      /** Ids of shown notifications */
      ids: number[];
    };
    answer: null;
  };
  /**
   * Ask whether permission is granted.
   * Answer: Always true.
   */
  "notification:is_permission_granted": {
    args: Record<string, never>;
    answer: true;
  };
  /**
   * Check permissions.
   * Answer: Always "granted".
   */
  "notification:check_permissions": {
    args: Record<string, never>;
    answer: "granted";
  };
  /**
   * Read the permission state.
   * Answer: Always "granted".
   */
  "notification:permission_state": {
    args: Record<string, never>;
    answer: "granted";
  };
  /**
   * Request permission.
   * Answer: Always "granted", without asking the player.
   */
  "notification:request_permission": {
    args: Record<string, never>;
    answer: "granted";
  };
  /**
   * Register action types.
   * Answer: Once they are kept.
   * @throws Invalid args `types` ...: holds a text longer than 256 bytes
   */
  "notification:register_action_types": {
    args: {
      /** The action types, kept as given; each text in it at most 256 bytes */
      types: unknown[];
    };
    answer: null;
  };
  /**
   * Register a listener.
   * Answer: The listener's id; the handler then gets a `VelmoriaNotificationItem` when a notification is closed or one of its actions chosen.
   */
  "notification:add_listener": {
    args: {
      /** The page's callback id; the helpers of `velmoriaHost` fill it in */
      handler: number;
      /** The calling document's token, `velmoriaHost.frame`: the document that holds what the command makes */
      frame: string;
    };
    answer: number;
  };
  /**
   * Create a channel.
   * Answer: Once the channel is kept (replacing one of the same id).
   * @throws Invalid args `id` ...: longer than 64 bytes
   * @throws Invalid args `name` ...: longer than 256 bytes
   * @throws At most 64 channels are kept
   */
  "notification:create_channel": {
    args: {
      /** The channel's id; at most 64 bytes */
      id: string;
      /** Its name; at most 256 bytes */
      name: string;
    };
    answer: null;
  };
  /**
   * Delete a channel.
   * Answer: Once the channel is gone.
   * @throws Invalid args `id` ...: longer than 64 bytes
   */
  "notification:delete_channel": {
    args: {
      /** The channel's id; at most 64 bytes */
      id: string;
    };
    answer: null;
  };
  /**
   * List channels.
   * Answer: The channels kept.
   */
  "notification:channels": {
    args: Record<string, never>;
    answer: VelmoriaChannel[];
  };
  /**
   * Base name of a path.
   * Answer: The last part of the path.
   */
  "path:base_name": {
    args: {
      /** A path of this system */
      path: string;
      /** An ending to take off the name, such as ".txt" */
      ext?: string;
    };
    answer: string;
  };
  /**
   * Directory name of a path.
   * Answer: The path without its last part.
   */
  "path:dir_name": {
    args: {
      /** A path of this system */
      path: string;
    };
    answer: string;
  };
  /**
   * Extension of a path.
   * Answer: The last part's extension, without the dot.
   */
  "path:extension": {
    args: {
      /** A path of this system */
      path: string;
    };
    answer: string;
  };
  /**
   * Ask whether a path is absolute.
   * Answer: Whether the path starts at a root.
   */
  "path:is_absolute": {
    args: {
      /** A path of this system */
      path: string;
    };
    answer: boolean;
  };
  /**
   * Join paths.
   * Answer: The paths joined with this system's separator.
   */
  "path:join": {
    args: {
      /** Paths of this system, in order */
      paths: string[];
    };
    answer: string;
  };
  /**
   * Normalize a path.
   * Answer: The path with ".", ".." and repeated separators resolved.
   */
  "path:normalize": {
    args: {
      /** A path of this system */
      path: string;
    };
    answer: string;
  };
  /**
   * Resolve a path.
   * Answer: An absolute path: the paths joined from the current folder and normalized.
   */
  "path:resolve": {
    args: {
      /** Paths of this system, in order */
      paths: string[];
    };
    answer: string;
  };
  /**
   * Resolve a well-known directory.
   * Answer: The folder's path, the relative path joined to it.
   * @throws Invalid args `directory` ...: no directory called "NAME" on this system
   * @throws Invalid args `path` ...: expected a path relative to the directory
   * @throws Invalid args `path` ...: the path may not contain ".."
   */
  "path:resolve_directory": {
    args: {
      /** Home, config, data, local_data, cache, runtime, temp, app_config, app_data, app_local_data, app_cache, app_log, desktop, document, download, audio, picture, public, template or video */
      directory: string;
      /** A relative path below the folder, without ".." */
      path?: string;
    };
    answer: string;
  };
  /**
   * Release a resource handle.
   * Answer: Once the resource is gone; a document's resources also go when the document does.
   * @throws No resource with id RID
   */
  "resource:release": {
    args: {
      /** A handle this page holds (an image, a menu, a tray icon) */
      rid: number;
    };
    answer: null;
  };
  /**
   * Make a tray icon.
   * Answer: The new icon's handle, held by the calling document, and its id; its events then reach the handler as `VelmoriaTrayEvent`s.
   * @throws Invalid args `tooltip` ...: longer than 1024 bytes
   * @throws Invalid args `title` ...: longer than 256 bytes
   * @throws Invalid args `temp_dir` ...: longer than 32768 bytes
   * @throws Invalid args `id` ...: 1 to 128 letters, digits, -, _, . and :
   * @throws A tray icon with id ID already exists
   * @throws No image with id N
   * @throws No menu with id N
   * @throws Menu entry RID holds no entries
   * @throws Invalid args `icon` ...: a tray icon's image may be at most 256 x 256 pixels
   * @throws This page holds 1000 resources already; release some with resource:release first
   * @throws Pages may show at most 4 tray icons
   * @throws Invalid args `title` ...: a page's tray icon may not be named like the program
   * @throws Why the desktop could not take the icon
   */
  "tray:create": {
    args: {
      /** The calling document's token, `velmoriaHost.frame`: the document that holds the icon */
      frame: string;
      /** The page's callback id for the icon's events; `velmoriaHost.tray.create` fills it in */
      handler?: number;
      /** 1 to 128 letters, digits, -, _, . and :, unique among this page's icons; a fresh "tray-N" when absent */
      id?: string;
      /** An image this page holds, at most 256 x 256, copied */
      icon?: number;
      /** None when absent; shown as a window title is, never the program's name; at most 1024 bytes */
      tooltip?: string;
      /** None when absent; shown as a window title is, never the program's name; at most 256 bytes */
      title?: string;
      /** A menu this page holds, opened by a right click */
      menu?: number;
      /** Whether a left click opens the menu too; true when absent */
      menu_on_left_click?: boolean;
      /** A rendering hint of another desktop, kept with no effect here */
      template_icon?: boolean;
      /** Kept as a setting; nothing is written there, as icons travel as pixels; at most 32768 bytes */
      temp_dir?: string;
      /** Whether it shows; true when absent */
      visible?: boolean;
    };
    answer: { rid: number; id: string };
  };
  /**
   * Find a tray icon by id.
   * Answer: The handle of this page's icon with that id, or null when it has none.
   */
  "tray:find": {
    args: {
      /** The icon's id */
      id: string;
    };
    answer: number | null;
  };
  /**
   * Remove a tray icon by id.
   * Answer: Whether this page had an icon with that id; it leaves the notification area and its handle is released.
   */
  "tray:remove": {
    args: {
      /** The icon's id */
      id: string;
    };
    answer: boolean;
  };
  /**
   * Set a tray icon's image.
   * Answer: Once the icon shows the image.
   * @throws No tray icon with id RID
   * @throws No image with id N
   * @throws Invalid args `icon` ...: a tray icon's image may be at most 256 x 256 pixels
   */
  "tray:set_icon": {
    args: {
      /** A tray icon this page holds */
      rid: number;
      /** An image this page holds, at most 256 x 256, copied; null for none */
      icon: number | null;
    };
    answer: null;
  };
  /**
   * Set a tray icon's template-image mode.
   * Answer: Once it is kept.
   * @throws No tray icon with id RID
   */
  "tray:set_template_icon": {
    args: {
      /** A tray icon this page holds */
      rid: number;
      /** A rendering hint of another desktop, kept with no effect here */
      template: boolean;
    };
    answer: null;
  };
  /**
   * Set a tray icon's menu.
   * Answer: Once the icon has the menu; a choice is delivered as the menu's clicks are.
   * @throws No tray icon with id RID
   * @throws No menu with id N
   * @throws Menu entry RID holds no entries
   */
  "tray:set_menu": {
    args: {
      /** A tray icon this page holds */
      rid: number;
      /** A menu this page holds, followed as it changes; null for none */
      menu: number | null;
    };
    answer: null;
  };
  /**
   * Set whether the menu opens on a left click.
   * Answer: Once it is set.
   * @throws No tray icon with id RID
   */
  "tray:set_menu_on_left_click": {
    args: {
      /** A tray icon this page holds */
      rid: number;
      /** Whether a left click opens the menu too (then no left click is delivered on Linux) */
      enabled: boolean;
    };
    answer: null;
  };
  /**
   * Set a tray icon's temporary-file directory.
   * Answer: Once it is kept.
   * @throws Invalid args `path` ...: longer than 32768 bytes
   * @throws No tray icon with id RID
   */
  "tray:set_temp_dir": {
    args: {
      /** A tray icon this page holds */
      rid: number;
      /** Kept as a setting; nothing is written there, as icons travel as pixels; at most 32768 bytes */
      path: string | null;
    };
    answer: null;
  };
  /**
   * Set a tray icon's title.
   * Answer: Once it is set.
   * @throws Invalid args `title` ...: longer than 256 bytes
   * @throws No tray icon with id RID
   * @throws Invalid args `title` ...: a page's tray icon may not be named like the program
   */
  "tray:set_title": {
    args: {
      /** A tray icon this page holds */
      rid: number;
      /** Null for none (Windows shows the tooltip instead); never the program's name; at most 256 bytes */
      title: string | null;
    };
    answer: null;
  };
  /**
   * Set a tray icon's tooltip.
   * Answer: Once it is set.
   * @throws Invalid args `tooltip` ...: longer than 1024 bytes
   * @throws No tray icon with id RID
   * @throws Invalid args `tooltip` ...: a page's tray icon may not be named like the program
   */
  "tray:set_tooltip": {
    args: {
      /** A tray icon this page holds */
      rid: number;
      /** Windows shows 127 characters; null for none; never the program's name; at most 1024 bytes */
      tooltip: string | null;
    };
    answer: null;
  };
  /**
   * Show or hide a tray icon.
   * Answer: Once it is set.
   * @throws No tray icon with id RID
   */
  "tray:set_visible": {
    args: {
      /** A tray icon this page holds */
      rid: number;
      /** Whether the icon is in the notification area; a hidden one keeps its settings */
      visible: boolean;
    };
    answer: null;
  };
  /**
   * Read the title.
   * Answer: The window's title.
   * @throws No window labelled "LABEL"
   */
  "window:title": {
    args: {
      /** The window asked about; the calling page's window when absent */
      label?: string;
    };
    answer: string;
  };
  /**
   * Set the title.
   * Answer: Once the title is set.
   * @throws Invalid args `title` ...: longer than 1024 bytes
   * @throws No window labelled "LABEL"
   */
  "window:set_title": {
    args: {
      /** The window asked about; the calling page's window when absent */
      label?: string;
      /** The new title; control characters and bidirectional embeddings, overrides and isolates are left out; at most 1024 bytes */
      title: string;
    };
    answer: null;
  };
  /**
   * Read the theme.
   * Answer: The window's theme.
   * @throws No window labelled "LABEL"
   */
  "window:theme": {
    args: {
      /** The window asked about; the calling page's window when absent */
      label?: string;
    };
    answer: "dark" | "light";
  };
  /**
   * Read the scale factor.
   * Answer: Physical pixels per logical pixel on the window's monitor.
   * @throws No window labelled "LABEL"
   */
  "window:scale_factor": {
    args: {
      /** The window asked about; the calling page's window when absent */
      label?: string;
    };
    answer: number;
  };
  /**
   * Read the inner position.
   * Answer: Where the window's client area is, in physical pixels.
   * @throws No window labelled "LABEL"
   * @throws The window has no surface yet
   */
  "window:inner_position": {
    args: {
      /** The window asked about; the calling page's window when absent */
      label?: string;
    };
    answer: VelmoriaPoint;
  };
  /**
   * Read the inner size.
   * Answer: The size of the window's client area, in physical pixels.
   * @throws No window labelled "LABEL"
   * @throws The window has no surface yet
   */
  "window:inner_size": {
    args: {
      /** The window asked about; the calling page's window when absent */
      label?: string;
    };
    answer: VelmoriaSize;
  };
  /**
   * Read the outer position.
   * Answer: Where the window's frame is, in physical pixels.
   * @throws No window labelled "LABEL"
   * @throws The window has no surface yet
   */
  "window:outer_position": {
    args: {
      /** The window asked about; the calling page's window when absent */
      label?: string;
    };
    answer: VelmoriaPoint;
  };
  /**
   * Read the outer size.
   * Answer: The size of the window's frame, in physical pixels.
   * @throws No window labelled "LABEL"
   * @throws The window has no surface yet
   */
  "window:outer_size": {
    args: {
      /** The window asked about; the calling page's window when absent */
      label?: string;
    };
    answer: VelmoriaSize;
  };
  /**
   * Read the cursor position.
   * Answer: Where the pointer is, in the screen's physical pixels.
   * @throws No window labelled "LABEL"
   * @throws The window has no surface yet
   */
  "window:cursor_position": {
    args: {
      /** The window asked about; the calling page's window when absent */
      label?: string;
    };
    answer: VelmoriaPoint;
  };
  /**
   * List the monitors.
   * Answer: Every monitor.
   * @throws No window labelled "LABEL"
   */
  "window:monitors": {
    args: {
      /** The window asked about; the calling page's window when absent */
      label?: string;
    };
    answer: VelmoriaMonitor[];
  };
  /**
   * Read the current monitor.
   * Answer: The monitor that holds the window.
   * @throws No window labelled "LABEL"
   */
  "window:current_monitor": {
    args: {
      /** The window asked about; the calling page's window when absent */
      label?: string;
    };
    answer: VelmoriaMonitor | null;
  };
  /**
   * Read the primary monitor.
   * Answer: The primary monitor.
   * @throws No window labelled "LABEL"
   */
  "window:primary_monitor": {
    args: {
      /** The window asked about; the calling page's window when absent */
      label?: string;
    };
    answer: VelmoriaMonitor | null;
  };
  /**
   * Read the monitor at a point.
   * Answer: The monitor that holds the point; null when none does.
   * @throws No window labelled "LABEL"
   */
  "window:monitor_at_point": {
    args: {
      /** The window asked about; the calling page's window when absent */
      label?: string;
      /** Physical pixels across the screen */
      x: number;
      /** Physical pixels down the screen */
      y: number;
    };
    answer: VelmoriaMonitor | null;
  };
  /**
   * Ask whether the window is closable.
   * Answer: Whether the window has a working close button.
   * @throws No window labelled "LABEL"
   */
  "window:is_closable": {
    args: {
      /** The window asked about; the calling page's window when absent */
      label?: string;
    };
    answer: boolean;
  };
  /**
   * Ask whether the window is decorated.
   * Answer: Whether the window has a frame and title bar.
   * @throws No window labelled "LABEL"
   */
  "window:is_decorated": {
    args: {
      /** The window asked about; the calling page's window when absent */
      label?: string;
    };
    answer: boolean;
  };
  /**
   * Ask whether the window is focused.
   * Answer: Whether the window has the keyboard focus.
   * @throws No window labelled "LABEL"
   */
  "window:is_focused": {
    args: {
      /** The window asked about; the calling page's window when absent */
      label?: string;
    };
    answer: boolean;
  };
  /**
   * Ask whether the window is full screen.
   * Answer: Whether the window is full screen.
   * @throws No window labelled "LABEL"
   */
  "window:is_fullscreen": {
    args: {
      /** The window asked about; the calling page's window when absent */
      label?: string;
    };
    answer: boolean;
  };
  /**
   * Ask whether the window is maximizable.
   * Answer: Whether the player may maximize the window.
   * @throws No window labelled "LABEL"
   */
  "window:is_maximizable": {
    args: {
      /** The window asked about; the calling page's window when absent */
      label?: string;
    };
    answer: boolean;
  };
  /**
   * Ask whether the window is maximized.
   * Answer: Whether the window is maximized (a hidden one is not).
   * @throws No window labelled "LABEL"
   */
  "window:is_maximized": {
    args: {
      /** The window asked about; the calling page's window when absent */
      label?: string;
    };
    answer: boolean;
  };
  /**
   * Ask whether the window is minimizable.
   * Answer: Whether the player may minimize the window.
   * @throws No window labelled "LABEL"
   */
  "window:is_minimizable": {
    args: {
      /** The window asked about; the calling page's window when absent */
      label?: string;
    };
    answer: boolean;
  };
  /**
   * Ask whether the window is minimized.
   * Answer: Whether the window is minimized.
   * @throws No window labelled "LABEL"
   */
  "window:is_minimized": {
    args: {
      /** The window asked about; the calling page's window when absent */
      label?: string;
    };
    answer: boolean;
  };
  /**
   * Ask whether the window is resizable.
   * Answer: Whether the player may resize the window.
   * @throws No window labelled "LABEL"
   */
  "window:is_resizable": {
    args: {
      /** The window asked about; the calling page's window when absent */
      label?: string;
    };
    answer: boolean;
  };
  /**
   * Ask whether the window is visible.
   * Answer: Whether the window is shown.
   * @throws No window labelled "LABEL"
   */
  "window:is_visible": {
    args: {
      /** The window asked about; the calling page's window when absent */
      label?: string;
    };
    answer: boolean;
  };
  /**
   * Toggle maximized, as a title-bar double click does.
   * Answer: Once the window is back from maximized, or maximized where it may be (as a double click on the title bar does).
   * @throws No window labelled "LABEL"
   * @throws The window may not be maximized
   * @throws The window manager did not maximize the window
   */
  "window:toggle_maximize": {
    args: {
      /** The window asked about; the calling page's window when absent */
      label?: string;
    };
    answer: null;
  };
  /**
   * Ask a yes/no question.
   * Answer: Whether the player chose yes (Enter picks no); the box comes up while the window has the focus (until then the window asks for the player's attention), and goes with the page's document, answered no.
   * @throws Invalid args `message` ...: longer than 4096 bytes
   * @throws Invalid args `title` ...: longer than 256 bytes
   * @throws Invalid args `yes_label` ...: longer than 64 bytes
   * @throws Invalid args `no_label` ...: longer than 64 bytes
   * @throws This page has a box open already; wait for its answer
   */
  "dialog:ask": {
    args: {
      /** The text of the box; at most 4096 bytes */
      message: string;
      /** The box's title; the application's name when absent; at most 256 bytes */
      title?: string;
      /** The box's icon; "info" when absent */
      kind?: "info" | "warning" | "error";
      /** "Yes" when absent; at most 64 bytes */
      yes_label?: string;
      /** "No" when absent; at most 64 bytes */
      no_label?: string;
    };
    answer: boolean;
  };
  /**
   * Ask for confirmation.
   * Answer: Whether the player chose OK (Enter picks Cancel); the box comes up while the window has the focus (until then the window asks for the player's attention), and goes with the page's document, answered Cancel.
   * @throws Invalid args `message` ...: longer than 4096 bytes
   * @throws Invalid args `title` ...: longer than 256 bytes
   * @throws Invalid args `ok_label` ...: longer than 64 bytes
   * @throws Invalid args `cancel_label` ...: longer than 64 bytes
   * @throws This page has a box open already; wait for its answer
   */
  "dialog:confirm": {
    args: {
      /** The text of the box; at most 4096 bytes */
      message: string;
      /** The box's title; the application's name when absent; at most 256 bytes */
      title?: string;
      /** The box's icon; "info" when absent */
      kind?: "info" | "warning" | "error";
      /** "OK" when absent; at most 64 bytes */
      ok_label?: string;
      /** "Cancel" when absent; at most 64 bytes */
      cancel_label?: string;
    };
    answer: boolean;
  };
  /**
   * Show a message.
   * Answer: Once the player closes the box; the box comes up while the window has the focus (until then the window asks for the player's attention), and goes with the page's document.
   * @throws Invalid args `message` ...: longer than 4096 bytes
   * @throws Invalid args `title` ...: longer than 256 bytes
   * @throws Invalid args `ok_label` ...: longer than 64 bytes
   * @throws This page has a box open already; wait for its answer
   */
  "dialog:message": {
    args: {
      /** The text of the box; at most 4096 bytes */
      message: string;
      /** The box's title; the application's name when absent; at most 256 bytes */
      title?: string;
      /** The box's icon; "info" when absent */
      kind?: "info" | "warning" | "error";
      /** The button's label; "OK" when absent; at most 64 bytes */
      ok_label?: string;
    };
    answer: null;
  };
  /**
   * File-open dialog.
   * Answer: The path chosen (a list of them with `multiple`), or null when the player cancels; a file chosen here may be read with `image:from_file` during this run. The dialog goes with the page's document, cancelled.
   * @throws Invalid args `title` ...: longer than 256 bytes
   * @throws Invalid args `default_path` ...: longer than 32768 bytes
   * @throws Invalid args `filters` ...: holds a text longer than 256 bytes
   * @throws This page has a box open already; wait for its answer
   * @throws Why the dialog could not be shown
   */
  "dialog:open": {
    args: {
      /** The dialog's title; "Open" or "Save" when absent; at most 256 bytes */
      title?: string;
      /** Choose folders instead of files */
      directory?: boolean;
      /** Let the player choose several */
      multiple?: boolean;
      /** The folder or file the dialog starts at; at most 32768 bytes */
      default_path?: string;
      /** The kinds of file offered; every file when absent; each text in it at most 256 bytes */
      filters?: VelmoriaFileFilter[];
    };
    answer: string | string[] | null;
  };
  /**
   * File-save dialog.
   * Answer: The path chosen, or null when the player cancels; the dialog goes with the page's document, cancelled.
   * @throws Invalid args `title` ...: longer than 256 bytes
   * @throws Invalid args `default_path` ...: longer than 32768 bytes
   * @throws Invalid args `filters` ...: holds a text longer than 256 bytes
   * @throws This page has a box open already; wait for its answer
   * @throws Why the dialog could not be shown
   */
  "dialog:save": {
    args: {
      /** The dialog's title; "Open" or "Save" when absent; at most 256 bytes */
      title?: string;
      /** The folder or file the dialog starts at; at most 32768 bytes */
      default_path?: string;
      /** The kinds of file offered; every file when absent; each text in it at most 256 bytes */
      filters?: VelmoriaFileFilter[];
    };
    answer: string | null;
  };
  /**
   * Ask whether a shortcut is registered.
   * Answer: Whether a page of this program holds the shortcut.
   * @throws Invalid args `shortcut` ...: longer than 64 bytes
   * @throws Invalid args `shortcut` ...: why the text names no shortcut
   */
  "hotkey:is_registered": {
    args: {
      /** A shortcut such as "Ctrl+Shift+K" or "F5"; at most 64 bytes */
      shortcut: string;
    };
    answer: boolean;
  };
  /**
   * Register a shortcut.
   * Answer: Once every shortcut is held; each press and release then reaches the handler as a `VelmoriaShortcutItem`, until the document goes.
   * @throws Invalid args `shortcuts` ...: holds a text longer than 64 bytes
   * @throws The shortcut TEXT is already registered
   * @throws The shortcut TEXT is held by another program
   * @throws Invalid args `shortcuts` ...: the shortcut TEXT needs Ctrl, Alt or Super, or must be one of F1 to F24
   * @throws Invalid args `shortcuts` ...: the shortcut TEXT belongs to editing or to the desktop, which pages cannot take
   * @throws A page holds at most 16 shortcuts; unregister some first
   * @throws System-wide shortcuts need an X11 display
   */
  "hotkey:register": {
    args: {
      /** Shortcuts with Ctrl, Alt or Super, or F1 to F24; they work while other programs have the focus; each text in it at most 64 bytes */
      shortcuts: string[];
      /** The page's callback id; the helpers of `velmoriaHost` fill it in */
      handler: number;
      /** The calling document's token, `velmoriaHost.frame`: the document that holds what the command makes */
      frame: string;
    };
    answer: null;
  };
  /**
   * Unregister a shortcut.
   * Answer: Once the shortcuts are let go.
   * @throws Invalid args `shortcuts` ...: holds a text longer than 64 bytes
   * @throws The shortcut TEXT is held by another document
   */
  "hotkey:unregister": {
    args: {
      /** Shortcuts this document holds; each text in it at most 64 bytes */
      shortcuts: string[];
      /** The calling document's token, `velmoriaHost.frame`: the document that holds what the command makes */
      frame: string;
    };
    answer: null;
  };
  /**
   * Move the window to a named position.
   * Answer: Once the window's frame is at that place on its monitor.
   * @throws Invalid args `position` ...: holds a text longer than 64 bytes
   * @throws Invalid args `position` ...: no position called "NAME"
   * @throws The calling window has gone
   * @throws No monitor holds the window
   */
  "placement:move_to": {
    args: {
      /** Where on its monitor the window goes; each text in it at most 64 bytes */
      position: VelmoriaPosition;
    };
    answer: null;
  };
  /**
   * Open an address with the system's default handler.
   * Answer: Once the system's default handler has the address.
   * @throws Invalid args `path` ...: longer than 8192 bytes
   * @throws Invalid args `path` ...: only http, https, mailto and tel addresses can be opened
   */
  "shell:open": {
    args: {
      /** An http, https, mailto or tel address (a mail address keeps only its address, subject, body, cc and bcc); at most 8192 bytes */
      path: string;
    };
    answer: null;
  };
}

/** A command's arguments: optional where the command needs none. */
type VelmoriaCommandArgs<K extends keyof VelmoriaCommands> =
  {} extends VelmoriaCommands[K]["args"]
    ? [args?: VelmoriaCommands[K]["args"]]
    : [args: VelmoriaCommands[K]["args"]];

interface VelmoriaHost {
  /** Calls a host command; rejects with the command's error text. */
  invoke<K extends keyof VelmoriaCommands>(
    command: K,
    ...args: VelmoriaCommandArgs<K>
  ): Promise<VelmoriaCommands[K]["answer"]>;
  /** This document's token: the `frame` of the commands that make resources. */
  readonly frame: string;
  readonly dialog: {
    /** `dialog:message`; where the page may use dialogs, `alert` shows this box too. */
    readonly message: (message: string, options?: Omit<VelmoriaCommands["dialog:message"]["args"], "message">) => Promise<null>;
    /** `dialog:ask`. */
    readonly ask: (message: string, options?: Omit<VelmoriaCommands["dialog:ask"]["args"], "message">) => Promise<boolean>;
    /** `dialog:confirm`; where the page may use dialogs, `confirm` shows this box too. */
    readonly confirm: (message: string, options?: Omit<VelmoriaCommands["dialog:confirm"]["args"], "message">) => Promise<boolean>;
    /** `dialog:open`. */
    readonly open: (options?: VelmoriaCommands["dialog:open"]["args"]) => Promise<string | string[] | null>;
    /** `dialog:save`. */
    readonly save: (options?: VelmoriaCommands["dialog:save"]["args"]) => Promise<string | null>;
  };
  readonly event: {
    /** `event:listen`; resolves to a function that stops listening. */
    readonly listen: (event: string, handler: (item: VelmoriaEventItem) => void) => Promise<() => Promise<null>>;
    /** `event:emit`. */
    readonly emit: (event: string, payload?: unknown) => Promise<null>;
    /** `event:emit_to`. */
    readonly emitTo: (target: string, event: string, payload?: unknown) => Promise<null>;
  };
  readonly hotkey: {
    /** `hotkey:register`. */
    readonly register: (shortcuts: string | string[], handler: (item: VelmoriaShortcutItem) => void) => Promise<null>;
    /** `hotkey:unregister`. */
    readonly unregister: (shortcuts: string | string[]) => Promise<null>;
    /** `hotkey:is_registered`. */
    readonly isRegistered: (shortcut: string) => Promise<boolean>;
  };
  readonly menu: {
    /** `menu:create`, with `onClick` for the clicks. */
    readonly create: (options: Omit<VelmoriaCommands["menu:create"]["args"], "frame" | "handler">, onClick?: (click: VelmoriaMenuClick) => void) => Promise<number>;
    /** `menu:create_default`, with `onClick` for the clicks on its entries. */
    readonly createDefault: (onClick?: (click: VelmoriaMenuClick) => void) => Promise<number>;
  };
  readonly notification: {
    /** `notification:show`; where the page may use notifications, `Notification` shows them too. */
    readonly show: (options: VelmoriaCommands["notification:show"]["args"]) => Promise<number>;
    /** `notification:is_permission_granted`. */
    readonly isPermissionGranted: () => Promise<true>;
    /** `notification:request_permission`. */
    readonly requestPermission: () => Promise<"granted">;
    /** `notification:add_listener`; resolves to the listener's id. */
    readonly addListener: (handler: (item: VelmoriaNotificationItem) => void) => Promise<number>;
  };
  readonly placement: {
    /** `placement:move_to`. */
    readonly moveTo: (position: VelmoriaPosition) => Promise<null>;
  };
  readonly shell: {
    /** `shell:open`; where the page may use the shell, links with target "_blank" open there too. */
    readonly open: (path: string) => Promise<null>;
  };
  readonly tray: {
    /** `tray:create`, with `onEvent` for the icon's events. */
    readonly create: (options: Omit<VelmoriaCommands["tray:create"]["args"], "frame" | "handler">, onEvent?: (event: VelmoriaTrayEvent) => void) => Promise<{ rid: number; id: string }>;
  };
}

interface Window {
  readonly velmoriaHost: VelmoriaHost;
}
declare var velmoriaHost: VelmoriaHost;
