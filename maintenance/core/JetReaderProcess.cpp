/*
 * Runs Access reading in a child process and turns the frames it writes back into a JetSource.
 * ApartSource reads the catalog once through one ReaderRun started without a table, and keeps each
 * table's name and columns. Each rows() call then starts a fresh ReaderRun for one table inside
 * ApartRows, which checks the column frames against the catalog before it hands out rows.
 * ReaderRun owns the QProcess, its limits and the frame splitter, asks keepWaiting while it waits,
 * and keeps the first failure. On the child side, RunJetReaderIfAsked gives the frames their own
 * descriptor and WriteJetFrames writes them.
 */
#include "JetReaderProcess.h"

#include "JetFrames.h"
#include "LanguageHelper.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

// AddressSanitizer reserves far more address space than any limit the reader could be given; under it the
// sanitizer's own allocator limits take the place of the address-space limit.
#if defined(__SANITIZE_ADDRESS__)
#define JET_READER_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define JET_READER_UNDER_ASAN 1
#endif
#endif

namespace {

// The program started as the reader, shared by the whole process; empty means this program itself.
QString& readerProgram()
{
    static QString program;
    return program;
}

// Each ReaderRun copies these when it is built, so a change reaches only runs started afterwards.
JetReaderLimits& readerLimits()
{
    static JetReaderLimits limits;
    return limits;
}

// The message for every failure blamed on the file rather than on starting the reader.
QString damaged(const QString& path)
{
    return TranslatePattern(QStringLiteral("所选文件已损坏，无法读取：%1"), QDir::toNativeSeparators(path));
}

// One run of the reader process, and the frames it writes.
class ReaderRun
{
public:
    // Failed covers a failure frame, an unreadable frame, an impossible length, an early exit and
    // a silence; Cancelled comes only from keepWaiting returning false.
    enum class Got { Frame, Failed, Cancelled };

    // The process starts here, not on the first next(); the table argument is left out for the
    // catalog, which is what makes the child see three arguments instead of four.
    ReaderRun(const QString& path, const QString& table, std::function<bool()> keepWaiting)
        : m_keepWaiting(std::move(keepWaiting)), m_limits(readerLimits())
    {
        const QString program =
            readerProgram().isEmpty() ? QCoreApplication::applicationFilePath() : readerProgram();
        QStringList arguments{QString::fromLatin1(kReadAccessFileOption), path};
        if (!table.isEmpty())
            arguments.append(table);
        // What the reader library says goes nowhere; only the frames on the standard output count.
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.setStandardInputFile(QProcess::nullDevice());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
#ifdef JET_READER_UNDER_ASAN
        // The limit in whole megabytes, added after any options already set; the default 512 MiB
        // gives malloc_limit_mb=512 and hard_rss_limit_mb=512, and the division drops any part of
        // a megabyte.
        const qint64 mb = m_limits.memoryBytes / (1024 * 1024);
        environment.insert(
            QStringLiteral("ASAN_OPTIONS"),
            environment.value(QStringLiteral("ASAN_OPTIONS")) +
                QStringLiteral(":detect_leaks=0:malloc_limit_mb=%1:hard_rss_limit_mb=%1").arg(mb));
#endif
        m_process.setProcessEnvironment(environment);
        // A copy captured by value, since the modifier runs in the child after fork.
        const JetReaderLimits limits = m_limits;
        m_process.setChildProcessModifier([limits] {
        // Only calls that are safe between fork and exec.
#ifndef JET_READER_UNDER_ASAN
            const rlimit memory{rlim_t(limits.memoryBytes), rlim_t(limits.memoryBytes)};
            // Soft and hard limits are equal, so the reader cannot raise its own; the result of
            // setrlimit is not checked.
            setrlimit(RLIMIT_AS, &memory);
#endif
            // Past the soft limit the reader is told to stop, a second later it is killed.
            const rlimit cpu{rlim_t(limits.cpuSeconds), rlim_t(limits.cpuSeconds + 1)};
            // With the default 300 s the reader is signalled at 300 s of processor time and killed
            // at 301 s.
            setrlimit(RLIMIT_CPU, &cpu);
            const rlimit core{0, 0};
            // No core file is written when the reader crashes.
            setrlimit(RLIMIT_CORE, &core);
            // A reader whose program ended has nobody to read for.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
        });
        // Read-only: the program only takes the child's output and never writes to it.
        m_process.start(program, arguments, QIODevice::ReadOnly);
    }

    // A reader still running is killed, then waited for at most two seconds.
    ~ReaderRun()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }

    // The next frame; a failure leaves the reason, for the log, in why().
    Got next(const QList<JetColumn>& columns, JetFrame* frame)
    {
        // Once a failure or a cancel is recorded, every later call fails at once; after a cancel
        // this returns Failed, not Cancelled.
        if (!m_why.isEmpty())
            return Got::Failed;
        // The deadline restarts on each call, so the silence limit applies to each frame, not to
        // the whole run.
        const QDeadlineTimer silence(std::chrono::seconds(m_limits.silenceSeconds));
        for (;;) {
            // Bytes left over from an earlier call may already hold a whole frame, so a frame is
            // taken even when nothing new arrived.
            m_frames.append(m_process.readAllStandardOutput());
            QByteArray payload;
            switch (m_frames.take(&payload)) {
            case JetFrameSplitter::Result::Frame:
                if (!DecodeJetFrame(payload, columns, frame))
                    return fail(QStringLiteral("a frame the program cannot read"));
                if (frame->kind == JetFrameKind::Failure)
                    return fail(frame->text);
                return Got::Frame;
            case JetFrameSplitter::Result::Garbage:
                return fail(QStringLiteral("a frame of impossible length"));
            case JetFrameSplitter::Result::NeedMore:
                break;
            }
            // After the exit, output may still be buffered, so it is read first. An exit without a
            // frame still pending is always a failure, even with status 0.
            if (m_process.state() == QProcess::NotRunning) {
                if (m_process.bytesAvailable() > 0)
                    continue;
                // Only this case sets notStarted, so the message blames the program rather than
                // the file.
                if (m_process.error() == QProcess::FailedToStart)
                    return fail(m_process.errorString(), true);
                return fail(
                    m_process.exitStatus() == QProcess::CrashExit
                        ? QStringLiteral("the reader ended abnormally")
                        : QStringLiteral("the reader ended early, status %1").arg(m_process.exitCode()));
            }
            if (silence.hasExpired())
                return fail(QStringLiteral("no answer for %1 s").arg(m_limits.silenceSeconds));
            // keepWaiting is asked at most every 100 ms.
            if (m_keepWaiting && m_nextAsk.hasExpired()) {
                if (!m_keepWaiting()) {
                    m_process.kill();
                    // Setting a reason makes every later next() fail without waiting.
                    m_why = QStringLiteral("cancelled");
                    return Got::Cancelled;
                }
                m_nextAsk.setRemainingTime(100);
            }
            // A wait of at most 50 ms, so exit, silence and keepWaiting are checked at least that
            // often.
            m_process.waitForReadyRead(50);
        }
    }

    QString why() const
    {
        return m_why;
    }
    // The reader could not be started at all: not the file's fault.
    bool notStarted() const
    {
        return m_notStarted;
    }

private:
    // An empty reason becomes "unknown", because an empty m_why is what marks the run as still
    // healthy.
    Got fail(const QString& why, bool notStarted = false)
    {
        m_why = why.isEmpty() ? QStringLiteral("unknown") : why;
        m_notStarted = notStarted;
        if (m_process.state() != QProcess::NotRunning)
            m_process.kill();
        return Got::Failed;
    }

    QProcess m_process;
    JetFrameSplitter m_frames;
    std::function<bool()> m_keepWaiting;
    JetReaderLimits m_limits;
    // The first wait already lets the window answer.
    QDeadlineTimer m_nextAsk{0};
    QString m_why;
    bool m_notStarted = false;
};

// The raw reason goes to the log in English; the user sees only the translated text, which names
// the reason only when the reader could not start.
QString failureText(const ReaderRun& run, const QString& path)
{
    qWarning("Access reader on %s: %s", qPrintable(path), qPrintable(run.why()));
    if (run.notStarted())
        return TranslatePattern(QStringLiteral("无法启动 Access 文件的读取程序：%1"), run.why());
    return damaged(path);
}

struct CatalogTable
{
    QString name;
    QList<JetColumn> columns;
};

// One table read by its own reader process, started when the object is built.
class ApartRows : public JetRows
{
public:
    ApartRows(const QString& path, const CatalogTable& table, const std::function<bool()>& keepWaiting,
              std::shared_ptr<bool> cancelled)
        : m_path(path), m_table(table), m_run(path, table.name, keepWaiting),
          m_cancelled(std::move(cancelled))
    {
    }

    bool next(QVariantList& values) override
    {
        // After End or an error, next returns false without touching the process again.
        if (m_done || !m_error.isEmpty())
            return false;
        JetFrame frame;
        for (;;) {
            // Row frames are decoded against the catalog's columns only after every column frame
            // has matched them.
            const bool columnsRead = m_columns.size() == m_table.columns.size();
            switch (m_run.next(columnsRead ? m_table.columns : QList<JetColumn>(), &frame)) {
            case ReaderRun::Got::Cancelled:
                *m_cancelled = true;
                m_error = QStringLiteral("cancelled");
                return false;
            case ReaderRun::Got::Failed:
                m_error = failureText(m_run, m_path);
                return false;
            case ReaderRun::Got::Frame:
                break;
            }
            // The table's columns come first and must be those of the catalog.
            if (frame.kind == JetFrameKind::Column && !columnsRead) {
                const JetColumn& expected = m_table.columns.at(m_columns.size());
                if (frame.text != expected.name || frame.type != expected.type)
                    return garbage();
                m_columns.append({frame.text, frame.type});
                continue;
            }
            // Any other frame before all columns have arrived, End included, counts as garbage.
            if (!columnsRead)
                return garbage();
            if (frame.kind == JetFrameKind::Row) {
                values = frame.values;
                return true;
            }
            if (frame.kind == JetFrameKind::End) {
                m_done = true;
                return false;
            }
            // A Table frame, or a Column frame after all the columns.
            return garbage();
        }
    }

    QString errorText() const override { return m_error; }

private:
    // The reason set here makes every later next() return false; the reader is killed only when
    // this object is destroyed.
    bool garbage()
    {
        qWarning("Access reader on %s: frames out of order", qPrintable(m_path));
        m_error = damaged(m_path);
        return false;
    }

    QString m_path;
    CatalogTable m_table;
    ReaderRun m_run;
    std::shared_ptr<bool> m_cancelled;
    QList<JetColumn> m_columns;
    bool m_done = false;
    QString m_error;
};

// readCatalog must succeed before tables, columns and rows mean anything.
class ApartSource : public JetSource
{
public:
    ApartSource(const QString& path, std::function<bool()> keepWaiting)
        : m_path(path), m_keepWaiting(std::move(keepWaiting))
    {
    }

    // The catalog through one run of the reader; false with the reason in `error`.
    bool readCatalog(QString* error)
    {
        // The run is destroyed on return, which kills a reader still running.
        ReaderRun run(m_path, QString(), m_keepWaiting);
        // Names are lowercased because find matches them without case, so a second table differing
        // only in case could never be found.
        QSet<QString> names;
        JetFrame frame;
        for (;;) {
            switch (run.next({}, &frame)) {
            case ReaderRun::Got::Cancelled:
                *m_cancelled = true;
                return false;
            case ReaderRun::Got::Failed:
                *error = failureText(run, m_path);
                return false;
            case ReaderRun::Got::Frame:
                break;
            }
            bool wellFormed = true;
            switch (frame.kind) {
            case JetFrameKind::Table:
                // A new table is accepted only after the one before it got at least one column, as
                // WriteJetFrames never sends a table without columns.
                wellFormed = !names.contains(frame.text.toLower()) &&
                             (m_tables.empty() || !m_tables.back().columns.isEmpty());
                names.insert(frame.text.toLower());
                m_tables.push_back({frame.text, {}});
                break;
            case JetFrameKind::Column:
                // A Column frame before any Table frame, or a 256th column, is out of order.
                wellFormed = !m_tables.empty() && m_tables.back().columns.size() < kMaxJetColumns;
                if (wellFormed)
                    m_tables.back().columns.append({frame.text, frame.type});
                break;
            case JetFrameKind::End:
                // End is accepted for an empty database, or when the last table has columns.
                if (m_tables.empty() || !m_tables.back().columns.isEmpty())
                    return true;
                wellFormed = false;
                break;
            // A Row frame; failure frames already came back as Failed from next().
            default:
                wellFormed = false;
            }
            if (!wellFormed) {
                qWarning("Access reader on %s: a catalog out of order", qPrintable(m_path));
                *error = damaged(m_path);
                return false;
            }
        }
    }

    QStringList tables() const override
    {
        QStringList names;
        for (const CatalogTable& table : m_tables)
            names.append(table.name);
        return names;
    }

    QList<JetColumn> columns(const QString& table) const override
    {
        const CatalogTable* found = find(table);
        return found ? found->columns : QList<JetColumn>();
    }

    std::unique_ptr<JetRows> rows(const QString& table, QString* error) override
    {
        const CatalogTable* found = find(table);
        if (!found) {
            if (error)
                *error = TranslatePattern(QStringLiteral("表 %1 无法读取"), table);
            return nullptr;
        }
        // Each call starts a new reader process; the shared flag lets a cancel during rows show in
        // cancelled().
        return std::make_unique<ApartRows>(m_path, *found, m_keepWaiting, m_cancelled);
    }

    bool cancelled() const override { return *m_cancelled; }

private:
    // The first match without regard to case; readCatalog keeps names unique in that sense.
    const CatalogTable* find(const QString& name) const
    {
        for (const CatalogTable& table : m_tables)
            if (table.name.compare(name, Qt::CaseInsensitive) == 0)
                return &table;
        return nullptr;
    }

    QString m_path;
    std::function<bool()> m_keepWaiting;
    std::vector<CatalogTable> m_tables;
    // Shared with every ApartRows so that a cancel during row reading reaches this source.
    std::shared_ptr<bool> m_cancelled = std::make_shared<bool>(false);
};

// The frames go to the file descriptor that was the standard output; a write cut short goes on where it
// stopped.
bool writeAll(int fd, const QByteArray& bytes)
{
    // Interrupted writes are retried; a write of zero bytes or any other error returns false,
    // which WriteJetFrames turns into exit status 1.
    const char* at = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, at, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        at += written;
        left -= written;
    }
    return true;
}

} // namespace

void SetJetReaderProgram(const QString& program)
{
    readerProgram() = program;
}

void SetJetReaderLimits(const JetReaderLimits& limits)
{
    readerLimits() = limits;
}

// Reset first, so it is false on every early return that is not a cancel.
std::unique_ptr<JetSource> OpenJetDatabaseApart(const QString& path, const std::function<bool()>& keepWaiting,
                                                QString* error, bool* cancelled)
{
    *cancelled = false;
    // What can be told from the file's first bytes is told here, without a reader.
    if (!QFileInfo(path).isFile()) {
        *error = TranslatePattern(QStringLiteral("文件不存在：%1"), QDir::toNativeSeparators(path));
        return nullptr;
    }
    if (!LooksLikeJetDatabase(path)) {
        *error = TranslateText(QStringLiteral("所选文件不是 Access 数据库（.mdb）"));
        return nullptr;
    }
    // An absolute path never reads as an option of the reader.
    auto source = std::make_unique<ApartSource>(QFileInfo(path).absoluteFilePath(), keepWaiting);
    // The catalog is read before the source is returned, so tables() and columns() need no reader.
    if (!source->readCatalog(error)) {
        *cancelled = source->cancelled();
        return nullptr;
    }
    return source;
}

int WriteJetFrames(const QString& path, const QString& table,
                   const std::function<bool(const QByteArray&)>& write)
{
    // It tries to send the reason as a failure frame, whether or not that write succeeds, and
    // gives exit status 1.
    const auto failed = [&write](const QString& reason) {
        write(JetFailureFrame(reason));
        return 1;
    };
    QString error;
    // This runs inside the reader child, so the library is used in this process.
    const std::unique_ptr<JetSource> source = OpenJetDatabase(path, &error);
    if (!source)
        return failed(error);
    // A table without columns is one whose definition could not be read: Access has none such.
    const auto readColumns = [&source](const QString& name, QList<JetColumn>* columns) {
        *columns = source->columns(name);
        // No columns, or more than 255, counts as unreadable.
        return !columns->isEmpty() && columns->size() <= kMaxJetColumns;
    };
    // The catalog: a failing table still sends its failure frame after the frames of the tables
    // before it.
    if (table.isEmpty()) {
        for (const QString& name : source->tables()) {
            QList<JetColumn> columns;
            if (!readColumns(name, &columns))
                return failed(QStringLiteral("表 %1 无法读取").arg(name));
            if (!write(JetTableFrame(name)))
                return 1;
            for (const JetColumn& column : columns)
                if (!write(JetColumnFrame(column)))
                    return 1;
        }
        return write(JetEndFrame()) ? 0 : 1;
    }

    QList<JetColumn> columns;
    if (!readColumns(table, &columns))
        return failed(QStringLiteral("表 %1 无法读取").arg(table));
    for (const JetColumn& column : columns)
        if (!write(JetColumnFrame(column)))
            return 1;
    // The column frames are already written before the rows are opened; a failure here still ends
    // with a failure frame.
    const std::unique_ptr<JetRows> rows = source->rows(table, &error);
    if (!rows)
        return failed(error);
    QVariantList values;
    qint64 number = 0;
    while (rows->next(values)) {
        ++number;
        // The count starts at 1, so the third row that cannot be encoded names row 3.
        const QByteArray frame = JetRowFrame(values, columns);
        if (frame.isEmpty())
            return failed(QStringLiteral("表 %1 第 %2 行无法传递").arg(table).arg(number));
        if (!write(frame))
            return 1;
    }
    // Rows that stopped with an error end with a failure frame instead of End, so a cut-short
    // table never looks complete.
    if (!rows->errorText().isEmpty())
        return failed(rows->errorText());
    return write(JetEndFrame()) ? 0 : 1;
}

std::optional<int> RunJetReaderIfAsked(int argc, char* argv[])
{
    // Nothing when the arguments are not the reader's, so main() goes on; for example, "prog
    // --read-access-file f.mdb Orders" has argc 4 and reads one table.
    if (argc < 2 || qstrcmp(argv[1], kReadAccessFileOption) != 0)
        return std::nullopt;
    // Exit status 2 for a wrong number of arguments.
    if (argc < 3 || argc > 4)
        return 2;
    // The frames get the standard output to themselves: whatever the reader library prints goes nowhere.
    const int frames = ::dup(STDOUT_FILENO);
    const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    // Any failure here exits with status 1 before a frame is written.
    if (frames < 0 || nowhere < 0 || ::dup2(nowhere, STDOUT_FILENO) < 0)
        return 1;
    ::close(nowhere);
    const QString path = QFile::decodeName(argv[2]);
    const QString table = argc == 4 ? QString::fromLocal8Bit(argv[3]) : QString();
    return WriteJetFrames(path, table, [frames](const QByteArray& frame) { return writeAll(frames, frame); });
}
