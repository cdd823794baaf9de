#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <csignal>
#include <sys/mount.h>
#include <sys/resource.h>

namespace tavrell::test {

/// While it lives, no file of this process can grow past `bytes`: a write
/// beyond fails (EFBIG) as a write to a full disk would, for every user.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldSignal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldSignal);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_oldSignal)(int) = SIG_DFL;
};

/// A really full disk: a small tmpfs of `size` mounted on `folder` and,
/// unless `fillNow` is false (files are to be put there first, then `fill()`),
/// filled to the last byte. Mounting needs the right to (root); `mounted()`
/// says whether it could be done.
class FullDisk {
public:
    explicit FullDisk(const QString& folder, const char* size = "64k", bool fillNow = true)
        : m_folder(QFile::encodeName(folder))
    {
        m_mounted = ::mount("tmpfs", m_folder.constData(), "tmpfs", 0, (QByteArray("size=") + size).constData()) == 0;
        if (m_mounted && fillNow)
            fill();
    }
    void fill()
    {
        QFile filler(QFile::decodeName(m_folder) + QStringLiteral("/filler"));
        if (filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            const QByteArray block(4096, 'x');
            while (filler.write(block) > 0) {
            }
            // Fill the last partial block too.
            while (filler.write("x", 1) > 0) {
            }
        }
    }
    ~FullDisk()
    {
        if (m_mounted)
            ::umount2(m_folder.constData(), MNT_DETACH);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool mounted() const { return m_mounted; }

private:
    QByteArray m_folder;
    bool m_mounted = false;
};

} // namespace tavrell::test
