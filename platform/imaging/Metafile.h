// Windows metafiles (WMF, and the enhanced EMF) drawn into pixels through
// Debian's metafile libraries: libwmf for WMF, libemf2svg and Qt SVG for EMF.
// Before a library sees the bytes, their records are walked here: a file
// whose record chain leaves the data, or does not end, is refused. The
// libraries then run in a child process with a time limit (runIsolated):
// input that is well framed can still make libwmf loop for minutes, and
// neither library was written for hostile files.
#pragma once

#include <QByteArray>
#include <QImage>

namespace kx::imaging {

// How long a metafile library may take over one picture.
constexpr int kMetafileTimeoutMs = 5000;

// The metafile drawn at its own size, scaled down to fit maxSide a side; a
// null image when the bytes are no well-framed metafile, the library failed
// or took longer than timeoutMs, or nothing could be drawn.
QImage decodeWmf(const QByteArray& data, int maxSide, int timeoutMs = kMetafileTimeoutMs);
QImage decodeEmf(const QByteArray& data, int maxSide, int timeoutMs = kMetafileTimeoutMs);

// Whether the record chain of a WMF or EMF stays inside the data and ends
// with its end-of-file record. Exposed for the tests and the fuzz target.
bool wmfRecordsSound(const QByteArray& data);
bool emfRecordsSound(const QByteArray& data);

} // namespace kx::imaging
