/*
 * Assembles XSETTINGS bytes for tests. Each call adds one entry to the body and raises the count,
 * and bytes() puts the 12-byte header in front. Numbers of more than one byte go through card(),
 * which follows the chosen byte order.
 */
#pragma once

#include <QByteArray>

#include <cstdint>

// Builds XSETTINGS property values the way a settings manager writes them.
class XSettingsBuilder {
public:
    explicit XSettingsBuilder(bool bigEndian = false) : bigEndian_(bigEndian) {}

    XSettingsBuilder& integer(const QByteArray& name, std::int32_t value) {
        header(0, name);
        card(std::uint32_t(value), 4);
        ++count_;
        return *this;
    }
    XSettingsBuilder& string(const QByteArray& name, const QByteArray& value) {
        header(1, name);
        card(std::uint32_t(value.size()), 4);
        body_ += value + padding(value.size());
        ++count_;
        return *this;
    }
    XSettingsBuilder& color(const QByteArray& name) {
        header(2, name);
        body_ += QByteArray(8, '\x7f');
        ++count_;
        return *this;
    }
    QByteArray bytes() const {
        QByteArray out;
        out += char(bigEndian_ ? 1 : 0);
        out += QByteArray(3, '\0');
        // A second builder, so the header's numbers get the same byte order without being added to
        // this one's body.
        XSettingsBuilder numbers(bigEndian_);
        numbers.card(7, 4);
        numbers.card(count_, 4);
        return out + numbers.body_ + body_;
    }

private:
    // The outer remainder keeps a full multiple unpadded: length 5 gets 3 bytes, 8 gets none.
    static QByteArray padding(qsizetype length) { return QByteArray((4 - length % 4) % 4, '\0'); }
    void header(int type, const QByteArray& name) {
        body_ += char(type);
        body_ += '\0';
        card(std::uint32_t(name.size()), 2);
        body_ += name + padding(name.size());
        card(3, 4); // last-change serial
    }
    void card(std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            // 98304 is 0x00018000: 00 80 01 00 little-endian, 00 01 80 00 big-endian.
            const int shift = 8 * (bigEndian_ ? bytes - 1 - i : i);
            body_ += char((value >> shift) & 0xff);
        }
    }

    bool bigEndian_;
    std::uint32_t count_ = 0;
    QByteArray body_;
};
