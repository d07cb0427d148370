// The settings kept between runs: one file of keys and values
// ($XDG_CONFIG_HOME/tonmira/tonmira.conf), read once at start and written at
// each change. A file that cannot be read is left as it is.
#pragma once

#include <map>
#include <optional>
#include <string>

class SettingsFile {
public:
    /// Where the settings live: $XDG_CONFIG_HOME/tonmira/tonmira.conf, or
    /// ~/.config/tonmira/tonmira.conf where that is not set.
    static std::string standardPath();

    /// Reads the file at `path`. A file missing is no problem (the
    /// defaults); one that cannot be read or is not a settings file is said
    /// in one line on stderr, gives the defaults and is never written over.
    explicit SettingsFile(std::string path = standardPath());

    const std::string& path() const { return m_path; }
    /// Whether the file was there and was read.
    bool wasRead() const { return m_read; }

    /// The value kept under `key`; nothing when none is.
    std::optional<std::string> value(const std::string& key) const;
    /// The number kept under `key` when it is a whole number from `low` to
    /// `high`; else `fallback`.
    int number(const std::string& key, int low, int high, int fallback) const;
    /// The yes/no kept under `key` ("true" or "false"); else `fallback`.
    bool flag(const std::string& key, bool fallback) const;

    /// Keeps `value` under `key` and writes the file now (the other keys it
    /// held stay). False when the file cannot be written, said once on
    /// stderr; the value still holds for this run.
    bool setValue(const std::string& key, const std::string& value);
    bool setNumber(const std::string& key, int value) { return setValue(key, std::to_string(value)); }
    bool setFlag(const std::string& key, bool value) { return setValue(key, value ? "true" : "false"); }

    /// Forgets every setting: the file is removed, the defaults hold.
    /// False (said) when it cannot be removed.
    bool reset();

private:
    void say(const std::string& line);

    std::string m_path;
    std::map<std::string, std::string> m_values;
    bool m_read = false;
    bool m_writable = true; // false for a file that was there but would not read
    bool m_saidUnwritable = false;
};
