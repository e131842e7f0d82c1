#pragma once

#include <QCryptographicHash>
#include <QImage>

#include <benchmark/benchmark.h>

#include <functional>

// With RUDIRU_BENCH_HASH set, a benchmark renders its output once more after timing and names
// its bytes in the label, so two builds can be shown to produce the same pictures.
inline void labelOutputHash(benchmark::State &state, const std::function<QImage()> &render)
{
    if (qEnvironmentVariableIsEmpty("RUDIRU_BENCH_HASH"))
        return;
    const QImage image = render();
    QCryptographicHash hash(QCryptographicHash::Sha1);
    const qsizetype rowBytes = qsizetype(image.width()) * image.depth() / 8;
    for (int y = 0; y < image.height(); ++y)
        hash.addData(QByteArrayView(reinterpret_cast<const char *>(image.constScanLine(y)), rowBytes));
    state.SetLabel("sha1=" + hash.result().toHex().left(16).toStdString());
}
