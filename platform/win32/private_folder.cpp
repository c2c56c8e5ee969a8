#include "private_folder.hpp"

// <windows.h> comes first for the security headers.
// clang-format off
#include "win.hpp"
#include <aclapi.h>
#include <sddl.h>
// clang-format on

#include <memory>
#include <optional>

#include "text.hpp"

namespace platform::win32 {

namespace {

struct LocalFreer {
    void operator()(void* memory) const { LocalFree(memory); }
};
template <class T>
using LocalPtr = std::unique_ptr<T, LocalFreer>;

std::string win32_code(DWORD error) {
    return hresult_code(HRESULT_FROM_WIN32(error));
}

// The current user's SID as text ("S-1-5-21-...").
Result<std::wstring> user_sid() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return fail("cannot read the user's identity: " + win32_code(GetLastError()));
    }
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    auto buffer = std::make_unique<unsigned char[]>(size);
    const BOOL read = GetTokenInformation(token, TokenUser, buffer.get(), size, &size);
    const DWORD error = GetLastError();
    CloseHandle(token);
    LPWSTR text = nullptr;
    if (!read ||
        !ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.get())->User.Sid, &text)) {
        return fail("cannot read the user's identity: " +
                    win32_code(read ? GetLastError() : error));
    }
    LocalPtr<wchar_t> owned(text);
    return std::wstring(text);
}

// Full control for the user and the system, for the folder and all it holds; nothing inherited
// from the folders above (P). Other users, and administrators short of taking ownership, get
// nothing: the system keeps access because its services (backup, profile handling) work on the
// user's folders as the system.
Result<LocalPtr<void>> private_descriptor() {
    const auto sid = user_sid();
    if (!sid) {
        return std::unexpected(sid.error());
    }
    const std::wstring sddl = L"D:P(A;OICI;FA;;;" + *sid + L")(A;OICI;FA;;;SY)";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                              &descriptor, nullptr)) {
        return fail("cannot describe a private folder: " + win32_code(GetLastError()));
    }
    return LocalPtr<void>(descriptor);
}

// The access list of a descriptor as text, in the system's own normal form.
std::optional<std::wstring> dacl_text(PSECURITY_DESCRIPTOR descriptor) {
    LPWSTR text = nullptr;
    if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(
            descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr)) {
        return std::nullopt;
    }
    LocalPtr<wchar_t> owned(text);
    return std::wstring(text);
}

std::optional<std::wstring> folder_dacl_text(const std::wstring& path) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    LocalPtr<void> owned(descriptor);
    return dacl_text(descriptor);
}

// Sets the folder's access list; the system hands the inheritable entries on to what the folder
// holds, so files the engine wrote under an open list are closed too. Wine (where players also
// run the program) adds the parent's inheritable entries to the list even so: the folder's own
// list is then set once more, as given.
Result<void> protect(const std::wstring& path, PSECURITY_DESCRIPTOR descriptor) {
    constexpr SECURITY_INFORMATION what =
        DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION;
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
    DWORD error = SetNamedSecurityInfoW(const_cast<LPWSTR>(path.c_str()), SE_FILE_OBJECT, what,
                                        nullptr, nullptr, dacl, nullptr);
    if (error == ERROR_SUCCESS && !SetFileSecurityW(path.c_str(), what, descriptor)) {
        error = GetLastError();
    }
    if (error != ERROR_SUCCESS) {
        return fail("cannot make the folder " + narrow(path) + " private: " + win32_code(error));
    }
    return {};
}

}  // namespace

Result<void> make_private_folder(const std::wstring& path) {
    const auto descriptor = private_descriptor();
    if (!descriptor) {
        return std::unexpected(descriptor.error());
    }
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor->get(), FALSE};
    if (CreateDirectoryW(path.c_str(), &attributes)) {
        return {};
    }
    if (const DWORD error = GetLastError(); error != ERROR_ALREADY_EXISTS) {
        return fail("cannot make the folder " + narrow(path) + ": " + win32_code(error));
    }
    // Setting the list walks everything in the folder: done only when it is not private yet.
    const auto wanted = dacl_text(descriptor->get());
    if (wanted && folder_dacl_text(path) == wanted) {
        return {};
    }
    return protect(path, descriptor->get());
}

}  // namespace platform::win32
