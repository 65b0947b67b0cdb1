// Splits a fuzz input into a selector byte and text parts, so that one target
// can reach every function of a small reader with inputs of its own shape.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kx::fuzz {

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size)
        : bytes_(reinterpret_cast<const char*>(data), size) {}

    // The next byte, 0 once the input is used up.
    uint8_t byte() {
        if (pos_ >= bytes_.size())
            return 0;
        return uint8_t(bytes_[pos_++]);
    }
    // The bytes up to the next NUL (or the end), as they are.
    std::string_view part() {
        size_t end = bytes_.find('\0', pos_);
        if (end == std::string_view::npos)
            end = bytes_.size();
        std::string_view p = pos_ <= bytes_.size() ? bytes_.substr(pos_, end - pos_) : "";
        pos_ = end + 1;
        return p;
    }
    // part() decoded as UTF-8.
    QString text() {
        std::string_view p = part();
        return QString::fromUtf8(p.data(), qsizetype(p.size()));
    }
    // Everything not read yet.
    std::string_view rest() const {
        return pos_ < bytes_.size() ? bytes_.substr(pos_) : std::string_view();
    }

private:
    std::string_view bytes_;
    size_t pos_ = 0;
};

} // namespace kx::fuzz
