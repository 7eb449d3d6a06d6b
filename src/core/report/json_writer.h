#pragma once
// A small streaming JSON writer for result records (the command line's --json). Numbers keep full
// double precision (shortest text that reads back as the same double); NaN and infinities, which
// JSON cannot hold, are written as null.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantric {

class JsonWriter {
public:
    JsonWriter& begin_object();
    JsonWriter& end_object();
    JsonWriter& begin_array();
    JsonWriter& end_array();
    // The key of the next value inside an object.
    JsonWriter& key(std::string_view name);

    JsonWriter& value(std::string_view text);
    JsonWriter& value(const char* text) { return value(std::string_view(text)); }
    JsonWriter& value(const std::string& text) { return value(std::string_view(text)); }
    JsonWriter& value(double number);
    JsonWriter& value(int number);
    JsonWriter& value(long long number);
    JsonWriter& value(bool flag);
    JsonWriter& null();
    JsonWriter& value(const std::optional<double>& number) { return number ? value(*number) : null(); }
    JsonWriter& value(const std::optional<std::string>& text) { return text ? value(*text) : null(); }
    JsonWriter& value(const std::vector<std::string>& texts);

    // The document, ending with a line feed.
    std::string str() const { return out_ + "\n"; }

private:
    void separate();
    std::string out_;
    // One entry per open container: true once it holds an element.
    std::vector<bool> filled_;
    bool after_key_ = false;
};

// `text` as a quoted JSON string: quotes, backslashes and control characters escaped.
std::string json_quote(std::string_view text);

}  // namespace vantric
