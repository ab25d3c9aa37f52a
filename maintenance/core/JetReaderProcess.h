#pragma once

#include "JetSource.h"

#include <functional>
#include <memory>
#include <optional>

// Access files are read in a process of their own. The reader library trusts what it reads: a damaged file
// can crash it or make it take memory without end, and in the program's own process that would take the
// receipt being typed with it. The reader is the program itself, started with kReadAccessFileOption (so a
// portable copy needs nothing beside it); it opens no database, settings or window, runs under limits on
// memory and processor time, and hands the rows over its standard output as frames (JetFrames.h) that the
// program checks. A crash, a limit, a silence or garbage is a damaged file; nothing is kept of it.

// "--read-access-file <file>" writes the file's catalog; "--read-access-file <file> <table>" one table.
inline constexpr char kReadAccessFileOption[] = "--read-access-file";

struct JetReaderLimits
{
    qint64 memoryBytes = 512LL * 1024 * 1024; // address space
    int cpuSeconds = 300;                     // processor time, for a whole table of a large file
    int silenceSeconds = 30;                  // the longest wait for the next frame
};

// The program started as the reader (this program itself unless set; tests name the built program) and its
// limits; an empty program or default limits put the defaults back.
void SetJetReaderProgram(const QString& program);
void SetJetReaderLimits(const JetReaderLimits& limits);

// Opens `path` through the reader process. `keepWaiting` is called every so often while the program waits for
// the reader (the window thread then answers the user); when it returns false the reader is ended, and the
// source, or `cancelled` for the opening itself, says so. Nothing, with a reason to show in `error`, for a
// file that is missing, not an Access file or damaged.
std::unique_ptr<JetSource> OpenJetDatabaseApart(const QString& path, const std::function<bool()>& keepWaiting,
                                                QString* error, bool* cancelled);

// The reader's work: the catalog of `path` (an empty `table`) or one table, as frames through `write`, which
// returns false when they can no longer be delivered. The exit status of the reader process.
int WriteJetFrames(const QString& path, const QString& table,
                   const std::function<bool(const QByteArray&)>& write);

// For main(): when the arguments start the reader, it runs on the standard output and this is its exit
// status.
std::optional<int> RunJetReaderIfAsked(int argc, char* argv[]);
