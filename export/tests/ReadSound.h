// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A written audio file's sound, read back through libsndfile for the export tests.

#include <QFile>
#include <QString>
#include <algorithm>
#include <sndfile.h>
#include <vector>

namespace lectavo::testing {

// A file's sound (its first channel), read from start to end: an MP3 decoder seeking into the
// middle of a frame's bit reservoir complains, so nothing here seeks.
struct Sound {
    int Rate = 0;
    int Channels = 0;
    std::vector<short> Samples;
    double Seconds() const { return Rate ? double(Samples.size()) / Rate : 0; }
};

inline Sound ReadSound(const QString &path) {
    Sound sound;
    SF_INFO info{};
    SNDFILE *f = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!f)
        return sound;
    sound.Rate = info.samplerate;
    sound.Channels = info.channels;
    std::vector<short> buffer(8192 * size_t(std::max(1, info.channels)));
    for (;;) {
        const sf_count_t n = sf_readf_short(f, buffer.data(), 8192);
        if (n <= 0)
            break;
        for (sf_count_t i = 0; i < n; ++i)
            sound.Samples.push_back(buffer[size_t(i) * size_t(info.channels)]);
    }
    sf_close(f);
    return sound;
}

} // namespace lectavo::testing
