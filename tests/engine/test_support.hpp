// Helpers shared by the engine tests that read the shared data-files and
// the reference results of an independent program.
#pragma once

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "thermocore.h"

namespace test_support {

inline const std::string shared_dir = EQUILIX_SHARED_DIR;
inline constexpr double PEER_R = 8.314472;  // the other program's gas constant

struct JsonMember;

// Just enough JSON for the reference file: objects, arrays, strings,
// numbers, true/false/null.
struct Json {
    enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
    double number = 0.0;
    std::string text;
    std::vector<Json> items;
    std::vector<JsonMember> members;  // file order

    const Json* find(const std::string& key) const;
};

// One member of an object (a std::pair would need Json complete here).
struct JsonMember {
    std::string first;
    Json second;
};

inline const Json* Json::find(const std::string& key) const {
    for (const auto& [k, v] : members)
        if (k == key) return &v;
    return nullptr;
}

class JsonParser {
public:
    explicit JsonParser(const std::string& s) : s_(s) {}
    Json parse() {
        Json v = value();
        return v;
    }

private:
    const std::string& s_;
    size_t i_ = 0;

    void ws() {
        while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
    }
    std::string string_token() {
        std::string out;
        ++i_;  // opening quote
        while (i_ < s_.size() && s_[i_] != '"') {
            if (s_[i_] == '\\' && i_ + 1 < s_.size()) {
                ++i_;
                const char c = s_[i_];
                if (c == 'u') {  // the reference file holds ASCII; keep a marker
                    out += '?';
                    i_ += 4;
                } else {
                    out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
                }
            } else {
                out += s_[i_];
            }
            ++i_;
        }
        ++i_;  // closing quote
        return out;
    }
    Json value() {
        ws();
        Json v;
        if (i_ >= s_.size()) return v;
        const char c = s_[i_];
        if (c == '{') {
            v.kind = Json::Object;
            ++i_;
            ws();
            if (s_[i_] == '}') {
                ++i_;
                return v;
            }
            for (;;) {
                ws();
                std::string key = string_token();
                ws();
                ++i_;  // colon
                v.members.push_back(JsonMember{std::move(key), value()});
                ws();
                if (s_[i_++] == '}') break;
            }
        } else if (c == '[') {
            v.kind = Json::Array;
            ++i_;
            ws();
            if (s_[i_] == ']') {
                ++i_;
                return v;
            }
            for (;;) {
                v.items.push_back(value());
                ws();
                if (s_[i_++] == ']') break;
            }
        } else if (c == '"') {
            v.kind = Json::String;
            v.text = string_token();
        } else if (s_.compare(i_, 4, "true") == 0 || s_.compare(i_, 5, "false") == 0) {
            v.kind = Json::Bool;
            v.number = s_[i_] == 't';
            i_ += s_[i_] == 't' ? 4 : 5;
        } else if (s_.compare(i_, 4, "null") == 0) {
            i_ += 4;
        } else {
            v.kind = Json::Number;
            char* end = nullptr;
            v.number = std::strtod(s_.c_str() + i_, &end);
            i_ = static_cast<size_t>(end - s_.c_str());
        }
        return v;
    }
};

// Reads one of the reference files (e.g. "standard_gibbs.json"); null when
// the file is absent.
inline std::unique_ptr<Json> load_reference(const std::string& file) {
    std::ifstream in(shared_dir + "/reference/" + file);
    if (!in) return nullptr;
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    return std::make_unique<Json>(JsonParser(text).parse());
}

// Initialises the engine and loads the text data-file at path; returns the
// error code of the load.
inline int32_t load_text_file(const std::string& path) {
    int32_t err = 0;
    TQAHS(&err);
    int32_t unit = 10;
    TQOPNA(path.c_str(), static_cast<int64_t>(path.size()), &unit, &err);
    if (err != 0) return err;
    TQRFIL(&err);
    int32_t err2 = 0;
    TQCLOS(&unit, &err2);
    return err;
}

// Loads a shared data-file by name (from ../shared/data, or another folder of
// ../shared).
inline int32_t load_datafile(const std::string& name, const std::string& folder = "data") {
    return load_text_file(shared_dir + "/" + folder + "/" + name);
}

// Loads a data-file of tests/data by name.
inline int32_t load_test_file(const std::string& name) {
    return load_text_file(std::string(EQUILIX_TEST_DATA_DIR) + "/" + name);
}

// The three message lines of the last engine message, each without its
// trailing blanks and followed by "|".
inline std::string message_lines() {
    char buf[3 * 80];
    int32_t err = 0;
    TQERR(buf, 80, &err);
    std::string s;
    for (int k = 0; k < 3; ++k) {
        std::string line(buf + 80 * k, 80);
        line.erase(line.find_last_not_of(' ') + 1);
        s += line + "|";
    }
    return s;
}

// A whole file's bytes.
inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace test_support
