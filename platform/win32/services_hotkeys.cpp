// The keyboard-shortcut service's page commands: is registered, register, unregister.
#include "services_hotkeys.hpp"

#include <algorithm>
#include <iterator>
#include <optional>

#include "app.hpp"
#include "hotkeys.hpp"
#include "services.hpp"
#include "text.hpp"

namespace platform::win32 {

namespace {

int hotkey_id(const Shortcut& shortcut) {
    return page_hotkey_ids + static_cast<int>(shortcut.id());
}

}  // namespace

PageHotkeys::~PageHotkeys() {
    *alive_ = false;
    for (const Grab& grab : grabs_) {
        UnregisterHotKey(window_, hotkey_id(grab.request.shortcut));
    }
    // Each watcher is stopped and joined as its grab goes.
}

Result<void> PageHotkeys::add(const std::vector<Request>& shortcuts, const std::string& frame,
                              std::int64_t handler) {
    std::vector<Grab> added;
    const auto undo = [&] {
        for (const Grab& grab : added) {
            UnregisterHotKey(window_, hotkey_id(grab.request.shortcut));
        }
    };
    for (const Request& request : shortcuts) {
        if (registered(request.shortcut) || std::ranges::any_of(added, [&](const Grab& grab) {
                return grab.request.shortcut == request.shortcut;
            })) {
            undo();
            return fail("the shortcut " + request.text + " is already registered");
        }
        const UINT vk = virtual_key(request.shortcut.key);
        if (vk == 0) {
            undo();
            return fail("the keyboard has no key for the shortcut " + request.text);
        }
        if (!RegisterHotKey(window_, hotkey_id(request.shortcut),
                            hotkey_modifiers(request.shortcut.modifiers), vk)) {
            const DWORD error = GetLastError();
            undo();
            if (error == ERROR_HOTKEY_ALREADY_REGISTERED) {
                return fail("the shortcut " + request.text + " is held by another program");
            }
            return fail("cannot register the shortcut " + request.text + ": " +
                        hresult_code(HRESULT_FROM_WIN32(error)));
        }
        added.push_back({request, frame, handler, vk});
    }
    std::ranges::move(added, std::back_inserter(grabs_));
    return {};
}

void PageHotkeys::remove(const Shortcut& shortcut) {
    std::erase_if(grabs_, [&](const Grab& grab) {
        if (!(grab.request.shortcut == shortcut)) {
            return false;
        }
        UnregisterHotKey(window_, hotkey_id(shortcut));
        return true;
    });
}

bool PageHotkeys::registered(const Shortcut& shortcut) const {
    return std::ranges::any_of(grabs_,
                               [&](const Grab& grab) { return grab.request.shortcut == shortcut; });
}

void PageHotkeys::drop_gone_documents() {
    std::erase_if(grabs_, [&](const Grab& grab) {
        if (deliveries_.knows(grab.frame)) {
            return false;
        }
        UnregisterHotKey(window_, hotkey_id(grab.request.shortcut));
        return true;
    });
}

void PageHotkeys::on_hotkey(WPARAM id) {
    const auto grab = std::ranges::find_if(grabs_, [id](const Grab& candidate) {
        return static_cast<WPARAM>(hotkey_id(candidate.request.shortcut)) == id;
    });
    if (grab == grabs_.end() || grab->held) {
        return;  // a repeat of a held key
    }
    grab->held = true;
    deliver(*grab, true);
    // The previous watcher has handed over its release and is ending, so this join is short.
    grab->release_watcher = watch_release(
        grab->virtual_key, [this, alive = std::weak_ptr(alive_), hotkey = static_cast<int>(id)] {
            app_.post([this, alive, hotkey] {
                if (!alive.expired()) {
                    released(hotkey);
                }
            });
        });
}

void PageHotkeys::released(int id) {
    const auto grab = std::ranges::find_if(grabs_, [id](const Grab& candidate) {
        return hotkey_id(candidate.request.shortcut) == id;
    });
    if (grab != grabs_.end() && grab->held) {
        grab->held = false;
        deliver(*grab, false);
    }
}

void PageHotkeys::deliver(const Grab& grab, bool pressed) {
    deliveries_.push(grab.frame, grab.handler,
                     {{"shortcut", grab.request.text},
                      {"id", grab.request.shortcut.id()},
                      {"state", pressed ? "Pressed" : "Released"}});
}

void WinServiceHost::hotkeys(const core::Call& call, std::string_view command) {
    const core::Args args(call);
    const auto parse_all =
        [&](const std::vector<std::string>& texts,
            std::string_view key) -> std::optional<std::vector<PageHotkeys::Request>> {
        std::vector<PageHotkeys::Request> requests;
        for (const auto& text : texts) {
            auto shortcut = parse_shortcut(text);
            if (!shortcut) {
                return args.invalid(key, shortcut.error().message);
            }
            requests.push_back({text, *shortcut});
        }
        return requests;
    };
    if (command == "is_registered") {
        const auto text = args.text("shortcut");
        const auto requests = text ? parse_all({*text}, "shortcut") : std::nullopt;
        if (requests) {
            call->resolve(page_hotkeys_.registered(requests->front().shortcut));
        }
    } else if (command == "register") {
        const auto texts = args.texts("shortcuts");
        const auto requests = texts ? parse_all(*texts, "shortcuts") : std::nullopt;
        const auto handler = requests ? args.integer("handler") : std::nullopt;
        const auto frame = handler ? args.text("frame") : std::nullopt;
        if (!frame) {
            return;
        }
        if (!deliveries_.claim(*frame, call->caller())) {
            args.invalid("frame", "not a document of this page");
            return;
        }
        if (auto added = page_hotkeys_.add(*requests, *frame, *handler); !added) {
            call->reject(added.error().message);
            return;
        }
        call->resolve(nullptr);
    } else if (command == "unregister") {
        const auto texts = args.texts("shortcuts");
        const auto requests = texts ? parse_all(*texts, "shortcuts") : std::nullopt;
        if (!requests) {
            return;
        }
        for (const auto& request : *requests) {
            page_hotkeys_.remove(request.shortcut);
        }
        call->resolve(nullptr);
    } else {
        core::not_available(call);
    }
}

}  // namespace platform::win32
