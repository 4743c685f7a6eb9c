/*
 * Turns whatever is at the configuration path into a usable configuration. load_config copies the
 * shared path once, checks that something exists there, reads it with a size cap, decodes any
 * byte-order mark into UTF-8, parses the JSON, fills missing keys from the defaults, reads the
 * tree into the model and normalises it. Each failure along the way goes through the recover
 * lambda, which copies the bad file aside with backup_corrupt_config and returns the defaults with
 * a reason. serialize_load_result writes the result as JSON for the caller.
 */
#include "config/load.hpp"

#include "common/json_text.hpp"
#include "common/messages.hpp"
#include "common/text.hpp"
#include "config/defaults.hpp"
#include "config/normalize.hpp"
#include "config/read.hpp"
#include "config/write.hpp"
#include "platform/fs.hpp"

#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace tarnwick::config {
namespace {

using nlohmann::json;

std::string utf16_to_utf8(std::string_view bytes, bool little_endian) {
    const auto unit_at = [&](std::size_t i) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        // The byte order decides which byte is high: the bytes 41 00 read little-endian as 0x0041.
        return static_cast<char32_t>(little_endian ? (b << 8) | a : (a << 8) | b);
    };
    std::string out;
    out.reserve(bytes.size());
    const std::size_t end = bytes.size() & ~std::size_t{1}; // an odd last byte is ignored
    for (std::size_t i = 0; i < end; i += 2) {
        const char32_t unit = unit_at(i);
        // A pair needs a second unit before the end; a high surrogate in the last unit falls
        // through to U+FFFD.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 2 < end) {
            const char32_t next = unit_at(i + 2);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
                i += 2;
                continue;
            }
        }
        append_utf8(out, unit >= 0xD800 && unit <= 0xDFFF ? char32_t{0xFFFD} : unit);
    }
    return out;
}

/// The current UTC time to the second as "20261214T100000"; a clock before 1970 gives 1970.
std::string utc_stamp() {
    using namespace std::chrono;
    sys_seconds now = floor<seconds>(system_clock::now());
    if (now.time_since_epoch().count() < 0) {
        // sys_seconds{} is the epoch, 1970-01-01 at midnight.
        now = sys_seconds{};
    }
    const sys_days day = floor<days>(now);
    const year_month_day date{day};
    // The time of day, split from the seconds since midnight into hours, minutes and seconds.
    const hh_mm_ss time{now - day};
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%02u%02uT%02d%02d%02d", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return stamp;
}

/// The JSON reader's description of a syntax error, without its exception-kind prefix. The token
/// it quotes can end inside a multi-byte character, so the text is repaired into valid UTF-8.
std::string parse_error_text(const json::exception& error) {
    std::string_view text = error.what();
    if (text.starts_with("[json.exception.")) {
        if (const std::size_t end = text.find("] "); end != std::string_view::npos) {
            // "[json.exception.parse_error.101] parse error ..." keeps only the text after the
            // first "] ".
            text.remove_prefix(end + 2);
        }
    }
    return to_utf8_lossy(text);
}

} // namespace

std::string decode_config_text(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        return to_utf8_lossy(bytes.substr(3));
    }
    if (bytes.starts_with("\xFF\xFE")) {
        return utf16_to_utf8(bytes.substr(2), true);
    }
    if (bytes.starts_with("\xFE\xFF")) {
        return utf16_to_utf8(bytes.substr(2), false);
    }
    return to_utf8_lossy(bytes);
}

bool merge_defaults(json& target, const json& defaults) {
    if (!target.is_object() || !defaults.is_object()) {
        return false;
    }
    bool added = false;
    for (auto member = defaults.begin(); member != defaults.end(); ++member) {
        const auto found = target.find(member.key());
        if (found == target.end()) {
            target[member.key()] = member.value();
            added = true;
        } else if (found->is_object() && member->is_object()) {
            added = merge_defaults(*found, member.value()) || added;
        }
    }
    return added;
}

std::optional<std::string> backup_corrupt_config(const std::filesystem::path& path) {
    const std::filesystem::path name = path.filename();
    // A path with no ordinary file name still gets a backup named from "tarnwick", such as
    // "tarnwick.corrupt-20261214T100000.json".
    const std::string stem = name.empty() || name == "." || name == ".." ? "tarnwick" : path_text(path.stem());
    const std::filesystem::path copy = path.parent_path() / path_from_text(stem + ".corrupt-" + utc_stamp() + ".json");
    if (!platform::copy_file(path, copy)) {
        return std::nullopt;
    }
    return path_text(copy);
}

LoadResult load_config(const ConfigFilePath& shared_path) {
    const std::filesystem::path path = current_config_path(shared_path);
    LoadResult result{default_config(), false, std::nullopt, std::nullopt, path_text(path)};
    if (!platform::has_metadata(path)) {
        return result; // most often the first run: nothing to load, nothing to report
    }
    // The lambda marks the result recovered, attempts the backup and moves the result out, so each
    // call path returns through it at most once.
    const auto recover = [&](std::string reason) {
        result.recovered = true;
        result.backup_path = backup_corrupt_config(path);
        result.recover_reason = std::move(reason);
        return std::move(result);
    };

    auto bytes = platform::read_file(path, max_config_file_size);
    if (!bytes) {
        return recover(messages::config_unreadable(bytes.error()));
    }
    const std::string text = decode_config_text(*bytes);
    if (is_blank(text)) {
        return recover(messages::config_empty);
    }
    json tree;
    try {
        tree = json::parse(text);
    } catch (const json::exception& error) {
        return recover(messages::config_not_json(parse_error_text(error)));
    }
    if (!tree.is_object()) {
        return recover(messages::config_not_object);
    }
    // The defaults are produced by the same writer the host uses, so their key names match what
    // read_config expects; a file lacking "window" gets the 1180 x 780 window and is reported as
    // recovered with the filled-in reason.
    const bool filled_in = merge_defaults(tree, json::parse(write_config_compact(default_config())));
    auto config = read_config(tree);
    if (!config) {
        return recover(messages::config_fields_invalid(config.error()));
    }
    result.config = normalize_config(std::move(config).value());
    // A file that needed nothing filled in is not recovered, and its recover_reason stays absent.
    result.recovered = filled_in;
    if (filled_in) {
        result.recover_reason = messages::config_defaults_filled_in;
    }
    return result;
}

std::string serialize_load_result(const LoadResult& result) {
    // Absent optionals are written as JSON null rather than left out, so the reply always carries
    // all five keys.
    const auto append_optional = [](std::string& out, const std::optional<std::string>& text) {
        if (text) {
            append_json_string(out, *text);
        } else {
            out.append("null");
        }
    };
    std::string out = "{\"config\":";
    append_config_compact(out, result.config);
    out.append(",\"recovered\":").append(result.recovered ? "true" : "false");
    out.append(",\"backupPath\":");
    append_optional(out, result.backup_path);
    out.append(",\"recoverReason\":");
    append_optional(out, result.recover_reason);
    out.append(",\"path\":");
    append_json_string(out, result.path);
    out.push_back('}');
    return out;
}

} // namespace tarnwick::config
