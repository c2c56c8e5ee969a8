#pragma once

// The dialog commands' arguments: read into requests in service_requests.cpp, declared in the
// dialog service's rows in services_dialog.cpp.

#include <string_view>

#include "platform/core/services.hpp"

namespace platform::core::dialog_args {

// The boxes' keys, which a page's own alert and confirm are answered through too.
inline constexpr std::string_view message_key = "dialog:message";
inline constexpr std::string_view confirm_key = "dialog:confirm";

inline constexpr ArgSpec message{"message",     "string",  required, "the text of the box",
                                 R"("Saved.")", text_bytes};
inline constexpr ArgSpec box_title{
    "title",         "string",  may_omit, "the box's title; the application's name when absent",
    R"("Velmoria")", name_bytes};
inline constexpr ArgSpec kind{"kind", R"("info" | "warning" | "error")", may_omit,
                              "the box's icon; \"info\" when absent", R"("warning")"};
inline constexpr ArgSpec message_ok{"ok_label",  "string",
                                    may_omit,    "the button's label; \"OK\" when absent",
                                    R"("Fine")", label_bytes};
inline constexpr ArgSpec yes{"yes_label",           "string",  may_omit,
                             "\"Yes\" when absent", R"("Go")", label_bytes};
inline constexpr ArgSpec no{"no_label",           "string",    may_omit,
                            "\"No\" when absent", R"("Stay")", label_bytes};
inline constexpr ArgSpec confirm_ok{"ok_label",           "string",     may_omit,
                                    "\"OK\" when absent", R"("Leave")", label_bytes};
inline constexpr ArgSpec cancel{"cancel_label",           "string",    may_omit,
                                "\"Cancel\" when absent", R"("Stay")", label_bytes};

inline constexpr ArgSpec dialog_title{"title",
                                      "string",
                                      may_omit,
                                      "the dialog's title; \"Open\" or \"Save\" when absent",
                                      R"("Pick a file")",
                                      name_bytes};
inline constexpr ArgSpec directory{"directory", "boolean", may_omit,
                                   "choose folders instead of files", "false"};
inline constexpr ArgSpec multiple{"multiple", "boolean", may_omit, "let the player choose several",
                                  "false"};
inline constexpr ArgSpec default_path{"default_path", "string",
                                      may_omit,       "the folder or file the dialog starts at",
                                      R"("/home")",   path_bytes};
inline constexpr ArgSpec filters{"filters",
                                 "VelmoriaFileFilter[]",
                                 may_omit,
                                 "the kinds of file offered; every file when absent",
                                 R"([{"name": "Images", "extensions": ["png", "jpg"]}])",
                                 name_bytes};

}  // namespace platform::core::dialog_args
