#pragma once
// The machine registry of the product installation, kept in a text file in the
// registry-export format:
//     [HKEY_LOCAL_MACHINE\SOFTWARE\Veltra\Hubcon]
//     "Path"="/opt/hubcon"
//     "Count"=dword:0000270f
// The file is named by PATCHDESK_REGISTRY, default /etc/veltra/registry.reg. Key paths
// and value names compare without regard to case. Writers change values of existing
// keys only; they never create a key.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

std::wstring RegistryFilePath();

class RegKey {
public:
    // Fails (nullopt) when the file or the key is missing.
    static std::optional<RegKey> Open(const std::wstring& keyPath);

    // A string value; fails when missing, not a string, or when it does not fit in
    // maxBytes as the platform counts them (two bytes per character plus the terminator).
    std::optional<std::wstring> QueryString(const std::wstring& name, size_t maxBytes) const;
    std::optional<uint32_t> QueryDword(const std::wstring& name) const;
    // True when the key holds a value of that name, whatever its type.
    bool HasValue(const std::wstring& name) const { return QueryRaw(name).has_value(); }

    bool SetString(const std::wstring& name, const std::wstring& value) const;
    bool SetDword(const std::wstring& name, uint32_t value) const;

    const std::wstring& path() const { return path_; }

private:
    explicit RegKey(std::wstring path) : path_(std::move(path)) {}
    std::optional<std::wstring> QueryRaw(const std::wstring& name) const;
    bool SetRaw(const std::wstring& name, const std::wstring& data) const;
    std::wstring path_;
};

}  // namespace platform
