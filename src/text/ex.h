#pragma once
// Exception classes of the whole program: a base per module and one leaf per
// condition, each with a fixed English text, some followed by a blank and a
// detail (a file name, the offending input, the system's error text).

#include <exception>
#include <string>

// A class `name` derived from `base` whose what() is the fixed `text`.
#define LX_DEF_EX(name, text, base)                                                                \
    class name : public base {                                                                     \
    public:                                                                                        \
        const char* what() const noexcept override { return text; }                                \
    };

// A class `name` derived from `base` whose what() is `text`, a blank and the
// detail given to its constructor. `base` must be default-constructible.
#define LX_DEF_EX_STR(name, text, base)                                                            \
    class name : public base {                                                                     \
        std::string message;                                                                       \
                                                                                                   \
    public:                                                                                        \
        explicit name(std::string const& detail)                                                   \
            : message(std::string(text) + " " + detail) {}                                         \
        const char* what() const noexcept override { return message.c_str(); }                     \
    };
