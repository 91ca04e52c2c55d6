#include "platform/win32/win32_instance_lock.h"

#include "platform/win32/win32_current_directory.h"

#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <cstdint>
#include <cwchar>

namespace {

// What a later start finds beside the mutex.
struct TPublished {
    DWORD process;
    DWORD reserved;
    unsigned long long window;
};

const wchar_t* const kNamespace = L"Zornik";

// A token's information of one class, whole.
std::vector<unsigned char> TokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS what) {
    DWORD size = 0;
    GetTokenInformation(token, what, nullptr, 0, &size);
    std::vector<unsigned char> data(size);
    if (size == 0 || !GetTokenInformation(token, what, data.data(), size, &size))
        data.clear();
    return data;
}

std::vector<unsigned char> CopySid(PSID sid) {
    if (!sid || !IsValidSid(sid))
        return {};
    const auto* bytes = static_cast<const unsigned char*>(sid);
    return std::vector<unsigned char>(bytes, bytes + GetLengthSid(sid));
}

DWORD LevelOf(PSID label) {
    return *GetSidSubAuthority(label, *GetSidSubAuthorityCount(label) - 1u);
}

} // namespace

std::wstring TWin32InstanceLock::KeyFor(const std::wstring& directory) {
    HANDLE h =
        CreateFileW(directory.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return {};
    BY_HANDLE_FILE_INFORMATION info{};
    const bool read = GetFileInformationByHandle(h, &info) != FALSE &&
                      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    CloseHandle(h);
    if (!read)
        return {};
    wchar_t key[32];
    std::swprintf(key, 32, L"%08lX-%08lX%08lX", info.dwVolumeSerialNumber, info.nFileIndexHigh,
                  info.nFileIndexLow);
    return key;
}

std::wstring TWin32InstanceLock::SessionNameFor(const std::wstring& directory) {
    TWin32InstanceLock probe(std::wstring{});
    const std::wstring key = KeyFor(directory);
    if (key.empty() || probe.sid_.empty())
        return {};
    probe.key_ = key;
    return probe.Name(L"Folder");
}

TWin32InstanceLock::TWin32InstanceLock() : TWin32InstanceLock(CurrentDirectory()) {}

TWin32InstanceLock::TWin32InstanceLock(const std::wstring& directory) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return;
    const std::vector<unsigned char> user = TokenInformation(token, TokenUser);
    const std::vector<unsigned char> label = TokenInformation(token, TokenIntegrityLevel);
    CloseHandle(token);
    if (user.empty())
        return;
    user_ = CopySid(reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid);
    wchar_t* text = nullptr;
    if (user_.empty() || !ConvertSidToStringSidW(user_.data(), &text))
        return;
    sid_ = text;
    LocalFree(text);
    // A system without integrity levels runs every program at medium.
    level_ = SECURITY_MANDATORY_MEDIUM_RID;
    if (!label.empty()) {
        label_ = CopySid(reinterpret_cast<const TOKEN_MANDATORY_LABEL*>(label.data())->Label.Sid);
        if (!label_.empty())
            level_ = LevelOf(label_.data());
    }

    if (directory.empty())
        return;
    key_ = KeyFor(directory);
    SECURITY_ATTRIBUTES attributes{};
    if (key_.empty() || !UserOnly(attributes))
        return;

    // The namespace bounded by the user and the integrity level: only a
    // process within both can make it, or anything in it.
    if (HANDLE boundary = CreateBoundaryDescriptorW(kNamespace, 0)) {
        if (AddSIDToBoundaryDescriptor(&boundary, user_.data()) &&
            (label_.empty() || AddIntegrityLabelToBoundaryDescriptor(&boundary, label_.data()))) {
            namespace_ = CreatePrivateNamespaceW(&attributes, boundary, kNamespace);
            if (!namespace_ && GetLastError() == ERROR_ALREADY_EXISTS)
                namespace_ = OpenPrivateNamespaceW(boundary, kNamespace);
        }
        DeleteBoundaryDescriptor(boundary);
    }

    mutex_ = CreateMutexW(&attributes, FALSE, Name(L"Folder").c_str());
    const DWORD error = GetLastError();
    LocalFree(attributes.lpSecurityDescriptor);
    if (mutex_ && error == ERROR_ALREADY_EXISTS) {
        heldElsewhere_ = Trusted(mutex_);
        // Made by someone else: this program runs without the lock.
        if (!heldElsewhere_) {
            CloseHandle(mutex_);
            mutex_ = nullptr;
        }
    }
}

TWin32InstanceLock::~TWin32InstanceLock() {
    if (window_)
        CloseHandle(window_);
    if (mutex_)
        CloseHandle(mutex_);
    if (namespace_)
        ClosePrivateNamespace(namespace_, 0);
}

std::wstring TWin32InstanceLock::Name(const wchar_t* kind) const {
    if (namespace_)
        return std::wstring(kNamespace) + L"\\" + kind + L"-" + key_;
    return L"Local\\Zornik-" + sid_ + L"-" + kind + L"-" + key_;
}

bool TWin32InstanceLock::UserOnly(SECURITY_ATTRIBUTES& attributes) const {
    // Owned by the user (not by the administrators, as an elevated
    // program's objects would be), and open to the user alone.
    const std::wstring sddl = L"O:" + sid_ + L"D:P(A;;GA;;;" + sid_ + L")";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                              &descriptor, nullptr))
        return false;
    attributes.nLength = sizeof attributes;
    attributes.lpSecurityDescriptor = descriptor;
    attributes.bInheritHandle = FALSE;
    return true;
}

bool TWin32InstanceLock::Trusted(HANDLE object) const {
    PSID owner = nullptr;
    PACL sacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(object, SE_KERNEL_OBJECT,
                        OWNER_SECURITY_INFORMATION | LABEL_SECURITY_INFORMATION, &owner, nullptr,
                        nullptr, &sacl, &descriptor) != ERROR_SUCCESS)
        return false;
    bool trusted = owner && EqualSid(owner, const_cast<unsigned char*>(user_.data()));
    // An object without a label is at medium integrity.
    DWORD level = SECURITY_MANDATORY_MEDIUM_RID;
    for (DWORD i = 0; trusted && sacl && i < sacl->AceCount; ++i) {
        ACE_HEADER* ace = nullptr;
        if (GetAce(sacl, i, reinterpret_cast<void**>(&ace)) &&
            ace->AceType == SYSTEM_MANDATORY_LABEL_ACE_TYPE)
            level = LevelOf(&reinterpret_cast<SYSTEM_MANDATORY_LABEL_ACE*>(ace)->SidStart);
    }
    trusted = trusted && level >= std::min<DWORD>(level_, SECURITY_MANDATORY_MEDIUM_RID);
    LocalFree(descriptor);
    return trusted;
}

void TWin32InstanceLock::Publish(HWND window) {
    SECURITY_ATTRIBUTES attributes{};
    if (!Held() || !window || window_ || !UserOnly(attributes))
        return;
    window_ = CreateFileMappingW(INVALID_HANDLE_VALUE, &attributes, PAGE_READWRITE, 0,
                                 sizeof(TPublished), Name(L"Window").c_str());
    const DWORD error = GetLastError();
    LocalFree(attributes.lpSecurityDescriptor);
    if (window_ && error == ERROR_ALREADY_EXISTS && !Trusted(window_)) {
        CloseHandle(window_);
        window_ = nullptr;
    }
    if (!window_)
        return;
    if (auto* published = static_cast<TPublished*>(
            MapViewOfFile(window_, FILE_MAP_WRITE, 0, 0, sizeof(TPublished)))) {
        *published =
            TPublished{GetCurrentProcessId(), 0,
                       static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(window))};
        UnmapViewOfFile(published);
    }
}

bool TWin32InstanceLock::ActivateHolder() const {
    if (!heldElsewhere_)
        return false;
    HANDLE mapping = OpenFileMappingW(FILE_MAP_READ | READ_CONTROL, FALSE, Name(L"Window").c_str());
    if (!mapping)
        return false;
    TPublished published{};
    if (Trusted(mapping)) {
        if (const auto* view = static_cast<const TPublished*>(
                MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, sizeof(TPublished)))) {
            published = *view;
            UnmapViewOfFile(view);
        }
    }
    CloseHandle(mapping);
    // Only a window of the program that published it.
    HWND window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(published.window));
    DWORD process = 0;
    if (!published.process || !IsWindow(window) || !GetWindowThreadProcessId(window, &process) ||
        process != published.process)
        return false;
    // The program just started by the user may take the foreground; it
    // hands that on to the running one.
    AllowSetForegroundWindow(published.process);
    return PostMessageW(window, ActivationMessage(), 0, 0) != FALSE;
}

UINT TWin32InstanceLock::ActivationMessage() {
    static const UINT message = RegisterWindowMessageW(L"Zornik.Activate");
    return message;
}
