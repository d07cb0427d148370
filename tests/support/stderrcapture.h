// What the code under test writes on stderr, caught for as long as a
// StderrCapture lives (stderr is put back when it goes).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <unistd.h>

class StderrCapture {
public:
    StderrCapture() : m_file(std::tmpfile()), m_saved(::dup(2))
    {
        std::fflush(stderr);
        ::dup2(fileno(m_file), 2);
    }
    ~StderrCapture()
    {
        std::fflush(stderr);
        ::dup2(m_saved, 2);
        ::close(m_saved);
        std::fclose(m_file);
    }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    /// All that was written so far.
    QByteArray all()
    {
        std::fflush(stderr);
        std::rewind(m_file);
        QByteArray all;
        char buffer[512];
        while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, m_file))
            all.append(buffer, qsizetype(n));
        return all;
    }
    /// The lines written so far, empty ones left out.
    QStringList lines() { return QString::fromUtf8(all()).split('\n', Qt::SkipEmptyParts); }

private:
    std::FILE* m_file;
    int m_saved;
};
