#pragma once

#include <QByteArray>

#include <zlib.h>

#include <algorithm>

// `text` compressed as a server would send it: windowBits 15 + 16 gives gzip, 15 the zlib
// wrapping, -15 the raw stream.
inline QByteArray compressed(const QByteArray& text, int windowBits) {
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY);
    QByteArray out(static_cast<qsizetype>(deflateBound(&z, static_cast<uLong>(text.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(static_cast<qsizetype>(z.total_out));
    deflateEnd(&z);
    return out;
}

// A gzip stream of `bytes` zeros, made a megabyte at a time: a decompression bomb for a large
// count (a gigabyte packs into about a megabyte).
inline QByteArray gzippedZeros(qint64 bytes) {
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    const QByteArray zeros(1024 * 1024, '\0');
    QByteArray out;
    QByteArray piece(64 * 1024, Qt::Uninitialized);
    for (qint64 left = bytes; left >= 0; left -= zeros.size()) {
        const bool last = left <= zeros.size();
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
        z.avail_in = static_cast<uInt>(std::min<qint64>(left, zeros.size()));
        do {
            z.next_out = reinterpret_cast<Bytef*>(piece.data());
            z.avail_out = static_cast<uInt>(piece.size());
            deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            out += piece.first(piece.size() - static_cast<qsizetype>(z.avail_out));
        } while (z.avail_out == 0);
        if (last)
            break;
    }
    deflateEnd(&z);
    return out;
}
