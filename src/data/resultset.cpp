/*
 * Stores query rows column by column and gives cells back as typed values, display text, numbers
 * or sort keys. Each cell is a kind plus 64 bits; for a text those bits are its number in the
 * column's pool of distinct strings. Rows come through appendRow() or from an engine driving the
 * builder: start(), then one value per column and endRow() for each row, and take() at the end.
 * The row count rises only after a row's cells are written. Cell readers ask kind() first, whose
 * range check turns a missing row or column into a null.
 */
#include "data/resultset.h"
#include "data/valuekind.h"
#include <QCollator>
#include <QCollatorSortKey>
#include <algorithm>
#include <cstring>
#include <numeric>

namespace {

constexpr qint64 kMsecsPerDay = 86400000;

// Values live in fixed blocks, so a growing result never holds a half-empty
// doubled buffer nor moves what it has read.
constexpr int kBlockShift = 14;
constexpr int kBlockSize = 1 << kBlockShift;

// The kind decides what bits holds: the integer itself, the bit pattern of a double, a text's pool
// number, a Julian day, or Julian day x 86400000 plus the milliseconds of the day.
struct Block {
    quint8 kinds[kBlockSize];
    qint64 bits[kBlockSize];
};

// A byte that starts no sequence, or whose sequence would run past n, yields U+FFFD and only that
// byte is skipped. The bytes E4 B8 AD give 0x4000 | 0xE00 | 0x2D = U+4E2D.
void appendUtf8(std::vector<char16_t>& out, const unsigned char* p, qsizetype n)
{
    for (qsizetype i = 0; i < n;) {
        const unsigned c = p[i];
        char32_t cp = 0xFFFD;
        qsizetype len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c >> 5) == 0x6 && i + 1 < n) {
            cp = ((c & 0x1F) << 6) | (p[i + 1] & 0x3F);
            len = 2;
        } else if ((c >> 4) == 0xE && i + 2 < n) {
            cp = ((c & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F);
            len = 3;
        } else if ((c >> 3) == 0x1E && i + 3 < n) {
            cp = ((c & 0x07) << 18) | ((p[i + 1] & 0x3F) << 12) | ((p[i + 2] & 0x3F) << 6) | (p[i + 3] & 0x3F);
            len = 4;
        }
        i += len;
        // Code points past U+FFFF need a surrogate pair: U+1F600 leaves 0xF600, which splits into
        // D83D and DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(char16_t(cp));
        }
    }
}

QString twoDigits(int v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); }

QString dateText(qint64 jd)
{
    const QDate d = QDate::fromJulianDay(jd);
    return QString::number(d.year()).rightJustified(4, QLatin1Char('0')) + QLatin1Char('-') + twoDigits(d.month())
        + QLatin1Char('-') + twoDigits(d.day());
}

// Works on the stored number without making a QDateTime, so the machine's time zone cannot shift
// the fields. Milliseconds are cut, not rounded.
QString momentText(qint64 wall)
{
    // Rounds down, also below zero: wall -1 gives day -1 and 86399999 ms, that is 23:59:59. Plain
    // division would give day 0 and a negative time.
    const qint64 jd = wall >= 0 ? wall / kMsecsPerDay : -((-wall + kMsecsPerDay - 1) / kMsecsPerDay);
    const int ms = int(wall - jd * kMsecsPerDay);
    const int s = ms / 1000;
    return dateText(jd) + QLatin1Char(' ') + twoDigits(s / 3600) + QLatin1Char(':') + twoDigits(s / 60 % 60)
        + QLatin1Char(':') + twoDigits(s % 60);
}

} // namespace

// Texts of one column: each distinct text stored once, in one buffer.
struct TextPool {
    std::vector<char16_t> chars;
    std::vector<quint32> starts{0}; // text i is chars[starts[i] .. starts[i+1])
    // The size is a power of two once filled, as the masks need, and at most half the slots are
    // used, so a probe always meets an empty one and ends.
    std::vector<qint32> table;      // open addressing over text numbers, -1 empty

    qsizetype count() const { return qsizetype(starts.size()) - 1; }
    QStringView view(qint64 i) const
    {
        return QStringView(chars.data() + starts[size_t(i)], qsizetype(starts[size_t(i) + 1] - starts[size_t(i)]));
    }
    static size_t hashOf(QStringView s) { return qHash(s); }

    // The text just appended to chars (from `from` on) gets a number; a text
    // seen before keeps its old one and the new copy is dropped.
    qint64 intern(size_t from)
    {
        const QStringView fresh(chars.data() + from, qsizetype(chars.size() - from));
        // Makes room before probing: with 32 texts in 64 slots, 66 are wanted and the table
        // doubles to 128.
        if (table.size() < size_t(2 * (count() + 1)))
            rehash(std::max<size_t>(64, table.size() * 2));
        const size_t mask = table.size() - 1;
        for (size_t h = hashOf(fresh) & mask;; h = (h + 1) & mask) {
            const qint32 i = table[h];
            if (i < 0) {
                // The new number is the count before starts grows; pushing first would make it one
                // too high.
                table[h] = qint32(count());
                starts.push_back(quint32(chars.size()));
                return table[h];
            }
            if (view(i) == fresh) {
                // With chars "abc" and starts 0, 2, 3, a second "ab" is appended at 3, matches
                // text 0 and is cut off again.
                chars.resize(from);
                return i;
            }
        }
    }

    void rehash(size_t size)
    {
        table.assign(size, -1);
        // Pooled texts are already distinct, so the first free slot will do and nothing is
        // compared.
        for (qint32 i = 0; i < qint32(count()); ++i)
            for (size_t h = hashOf(view(i)) & (size - 1);; h = (h + 1) & (size - 1))
                if (table[h] < 0) {
                    table[h] = i;
                    break;
                }
    }
};

struct ResultSet::Column {
    std::vector<std::unique_ptr<Block>> blocks;
    TextPool texts;

    // Unchecked: the caller must have tested the row. Row 20000 lies in block 1 at cell 20000 -
    // 16384 = 3616.
    Kind kind(int row) const { return Kind(blocks[size_t(row >> kBlockShift)]->kinds[row & (kBlockSize - 1)]); }
    qint64 bits(int row) const { return blocks[size_t(row >> kBlockShift)]->bits[row & (kBlockSize - 1)]; }
    double real(int row) const
    {
        const qint64 b = bits(row);
        double d;
        std::memcpy(&d, &b, sizeof d);
        return d;
    }
    // A block's cells are written before they are read: no need to clear it.
    Block* addBlock()
    {
        blocks.push_back(std::unique_ptr<Block>(new Block));
        return blocks.back().get();
    }
    // Adds at most one block, so rows must be written in rising order.
    void put(int row, Kind k, qint64 b)
    {
        if (size_t(row >> kBlockShift) >= blocks.size())
            addBlock();
        Block& bl = *blocks[size_t(row >> kBlockShift)];
        bl.kinds[row & (kBlockSize - 1)] = quint8(k);
        bl.bits[row & (kBlockSize - 1)] = b;
    }
    void putReal(int row, double d)
    {
        qint64 b;
        std::memcpy(&b, &d, sizeof b);
        put(row, Kind::Real, b);
    }
    void putText(int row, QStringView s)
    {
        const size_t from = texts.chars.size();
        texts.chars.insert(texts.chars.end(), s.utf16(), s.utf16() + s.size());
        put(row, Kind::Text, texts.intern(from));
    }
    qint64 internUtf8(const char* p, qsizetype n)
    {
        const size_t from = texts.chars.size();
        appendUtf8(texts.chars, reinterpret_cast<const unsigned char*>(p), n);
        return texts.intern(from);
    }
};

// Column is incomplete in the header, so the constructors, the destructor and the moves are
// defined here, where unique_ptr can delete it.
ResultSet::ResultSet() = default;
ResultSet::ResultSet(QStringList columns) : m_names(std::move(columns))
{
    for (int i = 0; i < m_names.size(); ++i)
        m_cols.push_back(std::make_unique<Column>());
}
ResultSet::~ResultSet() = default;
ResultSet::ResultSet(ResultSet&&) noexcept = default;
ResultSet& ResultSet::operator=(ResultSet&&) noexcept = default;

// Of several columns with the same name, the first is found; the others can be reached only by
// index.
int ResultSet::columnIndex(const QString& name) const
{
    for (int i = 0; i < m_names.size(); ++i)
        if (m_names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int ResultSet::indexOf(const QString& name) const { return columnIndex(name); }

ResultSet::Kind ResultSet::kind(int row, int column) const
{
    // Also catches the -1 of an unknown column name. Callers that switch on the kind thus return
    // their null or zero result before touching a column.
    if (row < 0 || row >= m_rowCount || column < 0 || column >= columnCount())
        return Kind::Null;
    return col(column).kind(row);
}

QDateTime ResultSet::wallClock(qint64 julianDay, int msecsOfDay)
{
    const QDate d = QDate::fromJulianDay(julianDay);
    const QTime t = QTime::fromMSecsSinceStartOfDay(msecsOfDay);
    QDateTime local(d, t);
    // QDateTime may shift a local time that does not exist, so the time is compared as well as the
    // validity. Where clocks jump from 02:00 to 03:00, a stored 02:30 fails here and gets the
    // fixed offset of 02:30 on the day before.
    if (local.isValid() && local.time() == t)
        return local;
    // A moment in a daylight-saving gap: keep what was stored.
    return QDateTime(d, t, Qt::OffsetFromUTC, QDateTime(d.addDays(-1), t).offsetFromUtc());
}

QVariant ResultSet::value(int row, int column) const
{
    switch (kind(row, column)) {
    case Kind::Null:
        return {};
    case Kind::Integer:
        return QVariant::fromValue<qint64>(col(column).bits(row));
    case Kind::Real:
        return col(column).real(row);
    case Kind::Text:
        return col(column).texts.view(col(column).bits(row)).toString();
    case Kind::Date:
        return QDate::fromJulianDay(col(column).bits(row));
    case Kind::DateTime: {
        const qint64 w = col(column).bits(row);
        const qint64 jd = w >= 0 ? w / kMsecsPerDay : -((-w + kMsecsPerDay - 1) / kMsecsPerDay);
        return wallClock(jd, int(w - jd * kMsecsPerDay));
    }
    }
    return {};
}

QVariant ResultSet::value(int row, const QString& column) const { return value(row, indexOf(column)); }

bool ResultSet::isNull(int row, const QString& column) const { return kind(row, indexOf(column)) == Kind::Null; }

QString ResultSet::displayText(int row, int column) const
{
    switch (kind(row, column)) {
    case Kind::Null:
        return {};
    case Kind::Integer:
        return QString::number(col(column).bits(row));
    case Kind::Real:
        // Fifteen digits hide binary rounding: 0.1 + 0.2 shows as 0.3, not 0.30000000000000004.
        return QString::number(col(column).real(row), 'g', 15);
    case Kind::Text:
        return col(column).texts.view(col(column).bits(row)).toString();
    case Kind::Date:
        return dateText(col(column).bits(row));
    case Kind::DateTime:
        return momentText(col(column).bits(row));
    }
    return {};
}

QString ResultSet::text(int row, const QString& column) const { return displayText(row, indexOf(column)); }

// Reals lose their fraction toward zero, so 2.9 gives 2 and -2.9 gives -2. Text must be a whole
// number: "12.5" gives 0 here but 12.5 from number(). Nulls, dates and moments also give 0.
qint64 ResultSet::integer(int row, int column) const
{
    switch (kind(row, column)) {
    case Kind::Integer:
        return col(column).bits(row);
    case Kind::Real:
        return qint64(col(column).real(row));
    case Kind::Text:
        return col(column).texts.view(col(column).bits(row)).trimmed().toLongLong();
    default:
        return 0;
    }
}

qint64 ResultSet::integer(int row, const QString& column) const { return integer(row, indexOf(column)); }

double ResultSet::number(int row, int column) const
{
    switch (kind(row, column)) {
    case Kind::Integer:
        return double(col(column).bits(row));
    case Kind::Real:
        return col(column).real(row);
    case Kind::Text:
        return col(column).texts.view(col(column).bits(row)).trimmed().toDouble();
    default:
        return 0;
    }
}

double ResultSet::number(int row, const QString& column) const { return number(row, indexOf(column)); }

QDate ResultSet::date(int row, const QString& column) const { return toDate(value(row, column)); }
QDateTime ResultSet::dateTime(int row, const QString& column) const { return toDateTime(value(row, column)); }

QVariant ResultSet::scalar() const { return m_rowCount == 0 || m_names.isEmpty() ? QVariant() : value(0, 0); }

void ResultSet::appendRow(const std::vector<QVariant>& row)
{
    const int r = m_rowCount;
    for (int c = 0; c < columnCount(); ++c) {
        Column& column = *m_cols[size_t(c)];
        // A row shorter than the column list is filled up with nulls; surplus values are ignored.
        const QVariant v = size_t(c) < row.size() ? row[size_t(c)] : QVariant();
        switch (valueKind(v)) {
        case ValueKind::Null:
            column.put(r, Kind::Null, 0);
            break;
        case ValueKind::Integer:
            column.put(r, Kind::Integer, v.toLongLong());
            break;
        case ValueKind::Real:
            column.putReal(r, v.toDouble());
            break;
        case ValueKind::Date:
            column.put(r, Kind::Date, v.toDate().toJulianDay());
            break;
        case ValueKind::DateTime: {
            const QDateTime dt = v.toDateTime();
            // Takes the date and time fields as they stand, with no conversion between time zones.
            column.put(r, Kind::DateTime, dt.date().toJulianDay() * kMsecsPerDay + dt.time().msecsSinceStartOfDay());
            break;
        }
        case ValueKind::Text:
            column.putText(r, v.toString());
        }
    }
    ++m_rowCount;
}

std::vector<ResultSet::SortKey> ResultSet::sortKeys(int column) const
{
    // Every row starts with the key of an empty cell, so nulls need no work below and an unknown
    // column gives equal keys.
    std::vector<SortKey> keys(size_t(m_rowCount), SortKey{0, 0});
    if (column < 0 || column >= columnCount())
        return keys;
    const Column& c = col(column);
    // Rank each distinct text once, with keys made once per text.
    std::vector<double> rank(size_t(c.texts.count()));
    if (!rank.empty()) {
        // The shop's language decides the order whatever the machine's
        // locale: Chinese names by their pinyin, letters without case.
        QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
        // Runs of digits compare as numbers, so 2 comes before 10.
        collator.setNumericMode(true);
        std::vector<QCollatorSortKey> sortKey;
        sortKey.reserve(rank.size());
        for (qsizetype i = 0; i < c.texts.count(); ++i)
            sortKey.push_back(collator.sortKey(c.texts.view(i).toString()));
        std::vector<qint32> order(rank.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(),
                         [&](qint32 a, qint32 b) { return sortKey[size_t(a)].compare(sortKey[size_t(b)]) < 0; });
        double r = 0;
        for (size_t i = 0; i < order.size(); ++i) {
            // The rank rises only when the collation key changes. Four sorted texts of which the
            // middle two compare equal get 0, 1, 1, 2, so different spellings that collate alike
            // tie.
            if (i > 0 && sortKey[size_t(order[i - 1])].compare(sortKey[size_t(order[i])]) != 0)
                ++r;
            rank[size_t(order[i])] = r;
        }
    }
    for (int row = 0; row < m_rowCount; ++row) {
        SortKey& k = keys[size_t(row)];
        switch (c.kind(row)) {
        case Kind::Null:
            break;
        case Kind::Integer:
            k = {1, double(c.bits(row))};
            break;
        case Kind::Real:
            k = {1, c.real(row)};
            break;
        case Kind::Date:
            // Scaled to milliseconds so that dates and moments share one scale: a date sorts as
            // its own midnight, before any later moment of that day.
            k = {2, double(c.bits(row) * kMsecsPerDay)};
            break;
        case Kind::DateTime:
            k = {2, double(c.bits(row))};
            break;
        case Kind::Text:
            k = {3, rank[size_t(c.bits(row))]};
            break;
        }
    }
    return keys;
}

// Counts whole blocks and vector capacity, not cells in use: a single row already costs each
// column one block of 16384 x 9 = 147456 bytes.
qint64 ResultSet::memoryBytes() const
{
    qint64 n = 0;
    for (const auto& c : m_cols) {
        n += qint64(c->blocks.size() * sizeof(Block));
        n += qint64(c->texts.chars.capacity() * sizeof(char16_t) + c->texts.starts.capacity() * sizeof(quint32)
                    + c->texts.table.capacity() * sizeof(qint32));
    }
    return n;
}

QDate ResultSet::toDate(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    // Ten characters cut the time off "2024-05-01 13:45:00". Null or text in another format gives
    // an invalid date.
    const QString s = v.toString();
    return QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
}

QDateTime ResultSet::toDateTime(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().startOfDay();
    const QString s = v.toString();
    // Nineteen characters drop a fraction of a second, which the format would not match.
    QDateTime dt = QDateTime::fromString(s.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Text holding only a date becomes the start of that day; if that fails too, the result is
    // invalid.
    if (!dt.isValid())
        dt = QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd")).startOfDay();
    return dt;
}

// ------------------------------------------------------------------ builder

namespace {

// The high and low halves of a full product folded together: every input
// bit reaches every output bit.
quint64 mix(quint64 a, quint64 b)
{
    const unsigned __int128 r = static_cast<unsigned __int128>(a) * b;
    return quint64(r) ^ quint64(r >> 64);
}

// A quick hash of a short byte string, a word at a time. The last bytes are
// read as whole words (overlapping ones already read), never gathered byte by
// byte into memory: that would stall the word read that follows.
quint32 hashBytes(const char* p, qsizetype n)
{
    constexpr quint64 k1 = 0x9E3779B97F4A7C15ull, k2 = 0xE7037ED1A0B428DBull;
    const auto load64 = [](const char* q) {
        quint64 w;
        std::memcpy(&w, q, 8);
        return w;
    };
    const auto load32 = [](const char* q) {
        quint32 w;
        std::memcpy(&w, q, 4);
        return quint64(w);
    };
    // The length goes into the hash because "a" and "aaa" give the same last word below.
    quint64 h = quint64(n) ^ k2;
    quint64 last = 0;
    if (n >= 8) {
        // Stops before the final word, which is read from the end. For 20 bytes the loop takes 0-7
        // and 8-15 and the last read takes 12-19; for 8 bytes the loop does not run.
        for (qsizetype i = 0; i + 8 < n; i += 8)
            h = mix(h ^ load64(p + i), k1);
        last = load64(p + n - 8);
    } else if (n >= 4) {
        last = load32(p) | (load32(p + n - 4) << 32);
    } else if (n > 0) {
        // First, middle and last byte cover lengths 1 to 3, repeating some for 1 and 2. An empty
        // text reads no byte.
        last = quint64(quint8(p[0])) | quint64(quint8(p[n / 2])) << 8 | quint64(quint8(p[n - 1])) << 16;
    }
    h = mix(last ^ k1, h);
    return quint32(h ^ (h >> 32));
}

// The texts a column has met, as the engine's UTF-8 bytes, each with its
// number in the column's pool: a text met again is found by its bytes,
// without decoding it. Bounded, so a column of texts that never repeat
// costs no more than a fixed table while it is read.
class Utf8Seen {
public:
    // Past this limit add() does nothing. Further new texts are decoded at each occurrence, and
    // TextPool::intern() still stores them once.
    static constexpr qint32 kMaxTexts = 1 << 16;

    // The pool number of the text, or -1 when it has not been met.
    qint64 find(const char* p, qsizetype n, quint32 h) const
    {
        if (m_table.empty())
            return -1;
        const size_t mask = m_table.size() - 1;
        for (size_t i = h & mask;; i = (i + 1) & mask) {
            const qint32 e = m_table[i];
            if (e < 0)
                return -1;
            // The stored hash and length rule out most candidates before any bytes are compared.
            if (m_hashes[size_t(e)] == h && length(e) == n && std::memcmp(m_bytes.data() + m_starts[size_t(e)], p, size_t(n)) == 0)
                return m_ids[size_t(e)];
        }
    }

    // Does not look for duplicates: call it only after find() returned -1 for the same bytes and
    // hash.
    void add(const char* p, qsizetype n, quint32 h, qint64 id)
    {
        const qint32 e = qint32(m_ids.size());
        if (e >= kMaxTexts)
            return;
        if (m_table.size() < size_t(2 * (e + 1)))
            grow(std::max<size_t>(64, m_table.size() * 2));
        m_bytes.insert(m_bytes.end(), p, p + n);
        m_starts.push_back(quint32(m_bytes.size()));
        m_hashes.push_back(h);
        m_ids.push_back(id);
        // Comes after the pushes, since place() reads the hash stored for e.
        place(e);
    }

private:
    qsizetype length(qint32 e) const { return qsizetype(m_starts[size_t(e) + 1] - m_starts[size_t(e)]); }
    void place(qint32 e)
    {
        const size_t mask = m_table.size() - 1;
        size_t i = m_hashes[size_t(e)] & mask;
        while (m_table[i] >= 0)
            i = (i + 1) & mask;
        m_table[i] = e;
    }
    void grow(size_t size)
    {
        m_table.assign(size, -1);
        for (qint32 e = 0; e < qint32(m_ids.size()); ++e)
            place(e);
    }

    std::vector<char> m_bytes;
    std::vector<quint32> m_starts{0}; // text e is m_bytes[m_starts[e] .. m_starts[e + 1])
    std::vector<quint32> m_hashes;
    // Kept apart from the entry number because different bytes can decode to one pooled text: the
    // lone bytes 80 and 81 both become U+FFFD.
    std::vector<qint64> m_ids;
    std::vector<qint32> m_table; // open addressing over text numbers, -1 empty
};

} // namespace

struct ResultBuilder::Slot {
    // Points to a column owned by the ResultSet under construction, so it must not outlive that
    // set's columns.
    ResultSet::Column* column = nullptr;
    Block* block = nullptr; // where the current row goes; none yet at a block's first row
    Utf8Seen seen;
};

ResultBuilder::ResultBuilder() = default;
ResultBuilder::~ResultBuilder() = default;

void ResultBuilder::start(const QStringList& columns)
{
    m_rs = ResultSet(columns);
    // The slots of an earlier result must go: their texts carry numbers from the old pools and
    // their pointers lead to the old columns.
    m_slots.clear();
    m_slots.resize(size_t(columns.size()));
    for (size_t c = 0; c < m_slots.size(); ++c)
        m_slots[c].column = m_rs.m_cols[c].get();
    m_col = 0;
}

// Fills the next column of the current row and moves on. Exactly one value per column must arrive
// before endRow(): blocks are not cleared, so a skipped cell would hold leftover memory, and one
// too many would index past the slots.
void ResultBuilder::put(ResultSet::Kind kind, qint64 bits)
{
    Slot& s = m_slots[size_t(m_col++)];
    if (!s.block)
        s.block = s.column->addBlock();
    const int i = m_rs.m_rowCount & (kBlockSize - 1);
    s.block->kinds[i] = quint8(kind);
    s.block->bits[i] = bits;
}

void ResultBuilder::null() { put(ResultSet::Kind::Null, 0); }
void ResultBuilder::integer(qint64 value) { put(ResultSet::Kind::Integer, value); }
void ResultBuilder::real(double value)
{
    qint64 b;
    std::memcpy(&b, &value, sizeof b);
    put(ResultSet::Kind::Real, b);
}
void ResultBuilder::text(const char* utf8, qsizetype size)
{
    Slot& s = m_slots[size_t(m_col)];
    const quint32 h = hashBytes(utf8, size);
    // A repeated text costs one hash and one byte comparison; only one not found here is decoded
    // to UTF-16. m_col stays put until put() advances it.
    qint64 id = s.seen.find(utf8, size, h);
    if (id < 0) {
        id = s.column->internUtf8(utf8, size);
        s.seen.add(utf8, size, h, id);
    }
    put(ResultSet::Kind::Text, id);
}
void ResultBuilder::date(qint64 julianDay) { put(ResultSet::Kind::Date, julianDay); }
void ResultBuilder::dateTime(qint64 julianDay, int msecsOfDay)
{
    // Day 2 with 5000 ms is stored as 172805000; reading divides by the day length to get both
    // back.
    put(ResultSet::Kind::DateTime, julianDay * kMsecsPerDay + msecsOfDay);
}

void ResultBuilder::endRow()
{
    ++m_rs.m_rowCount;
    m_col = 0;
    // After row 16384 the block is full, so the pointers are dropped and the next put() adds a
    // block. Waiting for that put() avoids an empty block when the result ends right here.
    if ((m_rs.m_rowCount & (kBlockSize - 1)) == 0)
        for (Slot& s : m_slots)
            s.block = nullptr;
}

ResultSet ResultBuilder::take()
{
    // The slots point into columns that are about to leave with the result.
    m_slots.clear();
    // The move empties the columns but leaves the plain row count behind, so start() must run
    // before the builder is used again.
    return std::move(m_rs);
}
