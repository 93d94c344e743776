/*
 * Keeps named keys, each a list of name and value strings, in one user text file (FileName, in
 * FFolder, which Save creates) and falls back, read-only, to files named registry in a list of
 * system folders. Every read or write loads the whole user file through LoadFile and every change
 * writes it whole again through Save, so nothing is cached between calls and another process's
 * changes show on the next call. OpenKey must succeed before Value, WriteString or DeleteValue,
 * which work on the key it leaves in FKey. Key and value names compare without regard to ASCII
 * case.
 */
#include "Registry.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>

#include <unistd.h>

#include "AtomicFile.h"
#include "FileOps.h"
#include "ProgramFolder.h"

namespace vantorel {

namespace {

// One line per key ("[key]") and per value ("name=value"). Line breaks and backslashes are
// escaped everywhere, and the characters that would end a key or a name are escaped in them.
std::string Escape(const std::string &text, const char *alsoEscaped)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            // Example: the key a]b is written as [a\]b], and the name [x=1 as \[x\=1, so neither
            // ends early nor reads as a key line when loaded.
            if (c == '\\' || std::string_view(alsoEscaped).find(c) != std::string_view::npos)
                out += '\\';
            out += c;
        }
    }
    return out;
}

// Reads from pos up to an unescaped stop character (or the end); pos ends on the stop.
std::string Unescape(const std::string &line, std::size_t &pos, char stop)
{
    std::string out;
    // A backslash takes the next character literally, so an escaped stop character does not end
    // the text; n and r turn back into line breaks. A backslash that is the line's last character
    // is kept as it stands. pos equals line.size() when no stop was found.
    for (; pos < line.size() && line[pos] != stop; ++pos) {
        if (line[pos] == '\\' && pos + 1 < line.size()) {
            const char next = line[++pos];
            out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
        } else {
            out += line[pos];
        }
    }
    return out;
}

// Only ASCII letters fold, so Key and KEY match, but bytes above 127 must be equal.
bool SameName(const std::string &a, const std::string &b)
{
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// The first entry whose name matches; of two entries with the same name, the later one is never
// found. Serves both the key list and a key's value list.
template <typename List> auto FindNamed(List &list, const std::string &name)
{
    return std::find_if(list.begin(), list.end(), [&](const auto &entry) { return SameName(entry.first, name); });
}

// Example: with XDG_CONFIG_HOME unset or relative and HOME=/home/u, this gives /home/u/.config.
std::string BaseFolder(const char *variable, const char *fallbackBelowHome)
{
    // A relative or empty value is to be ignored, as the base directory rules say.
    const char *value = std::getenv(variable);
    if (value && value[0] == '/')
        return value;
    const char *home = std::getenv("HOME");
    return std::string(home ? home : "") + fallbackBelowHome;
}

} // namespace

TRegistry::TRegistry() : TRegistry(DefaultStoreFolder(), DefaultSystemFolders()) {}

// Every folder gets a trailing slash, so that appending registry or vantorel/ to it forms a path.
TRegistry::TRegistry(std::string storeFolder, std::vector<std::string> systemFolders)
    : FFolder(WithSlash(std::move(storeFolder))), FSystemFolders(std::move(systemFolders))
{
    for (std::string &folder : FSystemFolders)
        folder = WithSlash(std::move(folder));
}

// With XDG_CONFIG_HOME=/cfg this gives /cfg/vantorel/.
std::string TRegistry::DefaultStoreFolder() { return BaseFolder("XDG_CONFIG_HOME", "/.config") + "/vantorel/"; }

std::vector<std::string> TRegistry::DefaultSystemFolders()
{
    std::vector<std::string> folders;
    const char *dirs = std::getenv("XDG_CONFIG_DIRS");
    // An unset or empty XDG_CONFIG_DIRS falls back to /etc/xdg. Example: /etc/xdg::rel:/opt/x
    // gives /etc/xdg/vantorel/ and /opt/x/vantorel/, skipping the empty and the relative entry.
    std::string_view list = dirs && dirs[0] ? dirs : "/etc/xdg";
    while (!list.empty()) {
        const std::string_view folder = list.substr(0, list.find(':'));
        // Relative entries are to be ignored, as the base directory rules say.
        if (!folder.empty() && folder[0] == '/')
            folders.push_back(WithSlash(std::string(folder)) + "vantorel/");
        // Drops the entry and its colon; at the last entry, which has no colon, min keeps the cut
        // within the view and empties it.
        list.remove_prefix(std::min(list.size(), folder.size() + 1));
    }
    // An installation outside those folders (under /usr/local, or a user's own prefix) still
    // finds its own keys.
    folders.push_back(InstalledConfigFolder(ExecutableFolder()) + "vantorel/");
    // The installed folder comes last, so any XDG folder holding a key is read before it.
    return folders;
}

// Reads the file into keys in file order. A missing file gives an empty list; any other failure to
// open or read throws ERegistryException.
TRegistry::TKeys TRegistry::LoadFile(const std::string &fileName)
{
    TKeys keys;
    std::ifstream in(fileName, std::ios::binary);
    if (!in.is_open()) {
        // Only a file that does not exist counts as empty. One that exists but cannot be opened is
        // an error, so a caller that loads and then saves stops before writing over it.
        if (::access(fileName.c_str(), F_OK) != 0 && errno == ENOENT)
            return keys;
        throw ERegistryException("Cannot read " + fileName);
    }
    std::string line;
    while (std::getline(in, line)) {
        std::size_t pos = 0;
        if (!line.empty() && line[0] == '[') {
            pos = 1;
            std::string key = Unescape(line, pos, ']');
            // pos short of the end means the closing bracket was found. A line such as [abc
            // without one starts no key, and anything after the bracket is ignored.
            if (pos < line.size())
                keys.emplace_back(std::move(key), TValues{});
            continue;
        }
        // Values before any key, and lines without "=", are no part of the store.
        std::string name = Unescape(line, pos, '=');
        if (keys.empty() || pos >= line.size())
            continue;
        ++pos;
        // getline has already removed the line break, so this stop never comes and the value runs
        // to the end of the line.
        std::string value = Unescape(line, pos, '\n');
        TValues &values = keys.back().second;
        // A name given twice in one key keeps the later value, in the place of the first.
        if (const auto found = FindNamed(values, name); found != values.end())
            found->second = std::move(value);
        else
            values.emplace_back(std::move(name), std::move(value));
    }
    if (in.bad())
        throw ERegistryException("Cannot read " + fileName);
    return keys;
}

TRegistry::TKeys TRegistry::Load() const { return LoadFile(FileName()); }

std::optional<TRegistry::TValues> TRegistry::SystemValues(const std::string &key) const
{
    // Folders are tried in order, and the first file holding the key supplies all its values;
    // values are not merged across files.
    for (const std::string &folder : FSystemFolders) {
        try {
            TKeys keys = LoadFile(folder + "registry");
            if (const auto found = FindNamed(keys, key); found != keys.end())
                return std::move(found->second);
        } catch (const ERegistryException &) {
            // A system file the user may not read supplies nothing.
        }
    }
    return std::nullopt;
}

// Writes keys as the whole user file. Any std::system_error from making the folder, deleting or
// writing becomes ERegistryException, the exception OpenKey and KeyExists catch.
void TRegistry::Save(const TKeys &keys) const
{
    try {
        if (!ForceDirectories(FFolder))
            throw std::system_error(errno, std::generic_category(), "Cannot create " + FFolder);
        // With no keys left, the file is deleted instead of written empty; a file already gone is
        // no error.
        if (keys.empty()) {
            if (::unlink(FileName().c_str()) != 0 && errno != ENOENT)
                throw std::system_error(errno, std::generic_category(), "Cannot delete " + FileName());
            FlushFolder(FFolder);
            return;
        }
        std::string text;
        for (const auto &[key, values] : keys) {
            text += '[' + Escape(key, "]") + "]\n";
            for (const auto &[name, value] : values)
                text += Escape(name, "=[") + '=' + Escape(value, "") + '\n';
        }
        WriteAtomically(FileName(), text, 0600);
    } catch (const std::system_error &e) {
        throw ERegistryException(e.what());
    }
}

// Example: with FFolder /home/u/.config/vantorel/ and no .config yet, the loop climbs from
// /home/u/.config/vantorel past /home/u/.config to /home/u and asks whether that is writable. It
// stops at the root, which has no relative path.
bool TRegistry::StoreWritable() const
{
    // A store not made yet is writable when its nearest existing folder is.
    std::filesystem::path folder = std::filesystem::path(FFolder).parent_path();
    while (::access(folder.c_str(), F_OK) != 0 && errno == ENOENT && folder.has_relative_path())
        folder = folder.parent_path();
    return ::access(folder.c_str(), W_OK) == 0;
}

// A key in the user file or in any system file opens as it is; a key that only a system file holds
// is not copied into the user file here. A missing key is created only with canCreate. Returns
// false, with no key open, on any load or save failure and when the store cannot be written.
bool TRegistry::OpenKey(const std::string &key, bool canCreate)
{
    FKey.clear();
    try {
        TKeys keys = Load();
        if (FindNamed(keys, key) == keys.end() && !SystemValues(key)) {
            if (!canCreate)
                return false;
            keys.emplace_back(key, TValues{});
            Save(keys);
        }
    } catch (const ERegistryException &) {
        return false;
    }
    // A read-only store opens no key, not even one that exists.
    if (!StoreWritable())
        return false;
    FKey = key;
    return true;
}

// Unlike DeleteKey, treats a failure to read as an absent key instead of throwing.
bool TRegistry::KeyExists(const std::string &key) const
{
    try {
        const TKeys keys = Load();
        return FindNamed(keys, key) != keys.end() || SystemValues(key);
    } catch (const ERegistryException &) {
        return false;
    }
}

// Removes only the user file's entry, so a key that a system file holds still exists afterwards.
// Deleting an absent key succeeds; a failure to load or save throws.
bool TRegistry::DeleteKey(const std::string &key)
{
    TKeys keys = Load();
    const auto found = FindNamed(keys, key);
    if (found == keys.end())
        return true;
    keys.erase(found);
    Save(keys);
    if (SameName(key, FKey))
        FKey.clear();
    return true;
}

// Returns the open key's values in the loaded copy. A key that only a system file holds gets an
// empty entry in this copy, so a write then creates it in the user file. A key found nowhere,
// deleted since it was opened, throws.
TRegistry::TValues &TRegistry::OpenValues(TKeys &keys) const
{
    if (FKey.empty())
        throw ERegistryException("No registry key is open");
    if (const auto found = FindNamed(keys, FKey); found != keys.end())
        return found->second;
    if (!SystemValues(FKey))
        throw ERegistryException("The registry key " + FKey + " has gone");
    return keys.emplace_back(FKey, TValues{}).second;
}

// The user file's value wins over a system file's; nullopt when neither has the name.
std::optional<std::string> TRegistry::Value(const std::string &name) const
{
    TKeys keys = Load();
    const TValues &values = OpenValues(keys);
    if (const auto found = FindNamed(values, name); found != values.end())
        return found->second;
    if (std::optional<TValues> system = SystemValues(FKey))
        if (const auto found = FindNamed(*system, name); found != system->end())
            return found->second;
    return std::nullopt;
}

bool TRegistry::ValueExists(const std::string &name) const { return Value(name).has_value(); }

// A missing value and an empty one both give an empty string; ValueExists tells them apart.
std::string TRegistry::ReadString(const std::string &name) const { return Value(name).value_or(std::string()); }

// An existing name keeps its stored spelling and position, since the match ignores case; a new
// name is appended.
void TRegistry::WriteString(const std::string &name, const std::string &value)
{
    TKeys keys = Load();
    TValues &values = OpenValues(keys);
    if (const auto found = FindNamed(values, name); found != values.end())
        found->second = value;
    else
        values.emplace_back(name, value);
    Save(keys);
}

// Deletes from the user file only and returns false when the user file lacks the name, even if a
// system file supplies it. After deletion, a system file's value for the name is read again.
bool TRegistry::DeleteValue(const std::string &name)
{
    TKeys keys = Load();
    TValues &values = OpenValues(keys);
    const auto found = FindNamed(values, name);
    if (found == values.end())
        return false;
    values.erase(found);
    Save(keys);
    return true;
}

} // namespace vantorel
