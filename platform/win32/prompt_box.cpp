/*
 * Builds a dialog template in memory, runs it modally and returns the text typed. A Prompt on the
 * caller's stack carries data both ways: its address goes in as the dialog's creation parameter,
 * the procedure keeps it in DWLP_USER, fills the edit field from it and stores the text on OK. Its
 * window field is non-null just while a dismissal may still be posted.
 */
#include "prompt_box.hpp"

#include <cstdint>
#include <vector>

#include "text.hpp"

namespace platform::win32 {

namespace {

constexpr WORD edit_id = 100;
constexpr WORD button_class = 0x0080;
constexpr WORD edit_class = 0x0081;
constexpr WORD static_class = 0x0082;

// An in-memory dialog template: DWORD-aligned items, each a class atom, a text and no extra data.
class Template {
  public:
    // Writes the header in the fixed order Windows reads it. `items` has to equal the number of
    // add_item calls that follow.
    Template(const std::wstring& title, WORD items) {
        add_dword(DS_MODALFRAME | DS_CENTER | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU);
        add_dword(0);
        words_.push_back(items);
        add_rect(0, 0, 240, 82);
        words_.push_back(0);  // no menu
        words_.push_back(0);  // the standard dialog class
        add_text(title);
        words_.push_back(8);  // font size in points
        add_text(L"MS Shell Dlg");
    }

    void add_item(DWORD style, short x, short y, short cx, short cy, WORD id, WORD atom,
                  const std::wstring& text) {
        // An item must start on a DWORD boundary, so an odd word count gets one padding word. The
        // header takes 26 words plus the title's length: a five-letter title gives 31 and is
        // padded to 32.
        if (words_.size() % 2 != 0) {
            words_.push_back(0);
        }
        add_dword(style | WS_CHILD | WS_VISIBLE);
        add_dword(0);
        add_rect(x, y, cx, cy);
        words_.push_back(id);
        words_.push_back(0xFFFF);
        words_.push_back(atom);
        add_text(text);
        words_.push_back(0);  // no creation data
    }

    const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

  private:
    void add_dword(DWORD value) {
        words_.push_back(LOWORD(value));
        words_.push_back(HIWORD(value));
    }
    void add_rect(short x, short y, short cx, short cy) {
        for (short value : {x, y, cx, cy}) {
            words_.push_back(static_cast<WORD>(value));
        }
    }
    void add_text(const std::wstring& text) {
        words_.insert(words_.end(), text.begin(), text.end());
        words_.push_back(0);
    }

    std::vector<WORD> words_;  // its allocation is DWORD-aligned, as the template must be
};

struct Prompt {
    std::wstring default_text;
    std::optional<std::wstring> entered;
    HWND window = nullptr;
};

INT_PTR CALLBACK prompt_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // Null for messages that arrive before WM_INITDIALOG, such as WM_SETFONT; those fall through
    // to the last return.
    auto* prompt = reinterpret_cast<Prompt*>(GetWindowLongPtrW(window, DWLP_USER));
    if (message == WM_INITDIALOG) {
        prompt = reinterpret_cast<Prompt*>(lparam);
        SetWindowLongPtrW(window, DWLP_USER, lparam);
        prompt->window = window;
        const HWND edit = GetDlgItem(window, edit_id);
        SetWindowTextW(edit, prompt->default_text.c_str());
        SendMessageW(edit, EM_SETSEL, 0, -1);
        SetFocus(edit);
        return FALSE;  // the focus is set
    }
    if (message == WM_COMMAND && (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL)) {
        if (LOWORD(wparam) == IDOK) {
            const HWND edit = GetDlgItem(window, edit_id);
            // The extra character is for the terminator GetWindowTextW writes: "abc" needs 4, and
            // the returned count of 3 then trims it off.
            std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(edit)) + 1, L'\0');
            text.resize(static_cast<std::size_t>(
                GetWindowTextW(edit, text.data(), static_cast<int>(text.size()))));
            prompt->entered = std::move(text);
        }
        // Cleared before the dialog ends, so that a later dismissal posts nothing to a dying
        // window.
        prompt->window = nullptr;
        EndDialog(window, LOWORD(wparam));
        return TRUE;
    }
    return FALSE;
}

}  // namespace

std::optional<std::string> show_prompt_box(HWND owner, const std::string& title,
                                           const std::string& message,
                                           const std::string& default_text,
                                           core::OpenBoxes& boxes) {
    Template dialog(widen(title), 4);
    dialog.add_item(SS_LEFT | SS_NOPREFIX, 7, 7, 226, 32, 0xFFFF, static_class, widen(message));
    dialog.add_item(ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 7, 42, 226, 14, edit_id, edit_class,
                    L"");
    dialog.add_item(BS_DEFPUSHBUTTON | WS_TABSTOP, 129, 62, 50, 14, IDOK, button_class, L"OK");
    dialog.add_item(BS_PUSHBUTTON | WS_TABSTOP, 183, 62, 50, 14, IDCANCEL, button_class, L"Cancel");
    Prompt prompt{widen(default_text), std::nullopt, nullptr};
    const core::OpenBox open(boxes, [&prompt] {
        if (prompt.window != nullptr) {
            // Takes the same path as the Cancel button, from inside the dialog's own message loop.
            PostMessageW(prompt.window, WM_COMMAND, IDCANCEL, 0);
        }
    });
    // Failure gives 0 or -1. Cancel gives 2 and passes this test, but leaves `entered` unset; OK
    // on an empty field returns an empty string, not nullopt.
    if (DialogBoxIndirectParamW(GetModuleHandleW(nullptr), dialog.get(), owner, prompt_procedure,
                                reinterpret_cast<LPARAM>(&prompt)) <= 0) {
        return std::nullopt;
    }
    return prompt.entered ? std::optional(narrow(*prompt.entered)) : std::nullopt;
}

}  // namespace platform::win32
