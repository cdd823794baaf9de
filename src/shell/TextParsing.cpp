#include "shell/TextParsing.h"

#include "foundation/DBase.h"
#include "foundation/RecSet.h"
#include "foundation/Schema.h"

#include <QSet>
#include <QStringList>
#include <QVarLengthArray>

#include <algorithm>

namespace tavrell::shell {

namespace {

const QStringList TitleWords = {QStringLiteral("Mr."),  QStringLiteral("Mrs."), QStringLiteral("Ms."),   QStringLiteral("Dr."),
                                 QStringLiteral("Prof."), QStringLiteral("Hon."), QStringLiteral("And"),  QStringLiteral("Mr"),
                                 QStringLiteral("Mrs"),  QStringLiteral("Ms"),   QStringLiteral("Dr"),    QStringLiteral("Miss"),
                                 QStringLiteral("Prof"), QStringLiteral("Hon"),  QStringLiteral("Honorable")};
const QString NamePunctuation = QStringLiteral(",.()=:;&{}!?/");
const QString SuffixWords = QStringLiteral(
    "DDS. ESQ. DDS ESQ ESQUIRE JR JR. MD MD. CO CO. SR SR. II III IV VI VII SJ SJ. AND PHD PHD. FBO FBO. "
    "INC INC. IRA IRA. ACF ACF. CORP CORP. TTEE TTEE. JORS JORS. CUST CUST. PROF PROF. SHRG SHRG. JTTEN JTTEN. "
    ",.()=:;&{}!?/");

// A suffix word "occurs" in the list when the list holds it anywhere, so
// fragments count too; an empty word occurs in every list.
bool occursIn(QStringView word, const QString& list)
{
    return list.contains(word, Qt::CaseInsensitive);
}

using LowerWord = QVarLengthArray<char, 64>;

// The word in lower case into `lower` when it is all ASCII (nearly every
// word is), which compares exactly as the case-insensitive comparison of
// the word does with a list of ASCII words; false for any other word. On the
// stack: every word of every imported name is looked up, and a heap block
// apiece cost more than the look-up.
bool asciiLower(QStringView word, LowerWord& lower)
{
    lower.resize(word.size());
    for (qsizetype i = 0; i < word.size(); ++i) {
        const char16_t c = word[i].unicode();
        if (c >= 0x80)
            return false;
        lower[i] = char(c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c);
    }
    return true;
}

bool containsLower(const QSet<QByteArray>& set, const LowerWord& lower)
{
    return set.contains(QByteArray::fromRawData(lower.constData(), lower.size()));
}

// occursIn for the suffix words. A word holds no blank, so it occurs in the
// list only inside one of the list's own words: every run of characters of
// those (in lower case) is known beforehand, and an ASCII word is looked up
// among them instead of searched for through the whole list.
bool isSuffixFragment(QStringView word)
{
    static const QSet<QByteArray> fragments = [] {
        QSet<QByteArray> runs;
        for (const QByteArray& listed : SuffixWords.toLatin1().toLower().split(' '))
            for (qsizetype from = 0; from < listed.size(); ++from)
                for (qsizetype length = 1; from + length <= listed.size(); ++length)
                    runs.insert(listed.mid(from, length));
        return runs;
    }();
    if (word.isEmpty())
        return true;
    LowerWord lower;
    return asciiLower(word, lower) ? containsLower(fragments, lower) : occursIn(word, SuffixWords);
}

// A title is a whole word of the titles (case aside) or punctuation standing
// alone ("&" of "Mr. & Mrs."), never a fragment: a first name "A" is no title
// for being found inside "And". An empty word (two blanks) is passed over.
bool isTitleWord(QStringView word)
{
    static const QSet<QByteArray> lowerTitles = [] {
        QSet<QByteArray> titles;
        for (const QString& t : TitleWords)
            titles.insert(t.toLatin1().toLower());
        return titles;
    }();
    if (word.isEmpty())
        return true;
    LowerWord lower;
    if (asciiLower(word, lower) ? containsLower(lowerTitles, lower) : TitleWords.contains(word, Qt::CaseInsensitive))
        return true;
    return std::all_of(word.cbegin(), word.cend(), [](QChar c) { return NamePunctuation.contains(c); });
}

void appendWord(QString& field, QStringView word)
{
    if (field.isEmpty()) {
        field = word.toString();
    } else {
        field += u' ';
        field += word;
    }
}

} // namespace

std::optional<NamePartTooLong> columnTextTooLong(const QString& table, const QString& column, const QString& part,
                                                 const QString& text)
{
    const TableDef* t = Schema::office().table(table);
    const ColumnDef* c = t ? t->column(column) : nullptr;
    if (c && c->size > 0 && text.size() > c->size)
        return NamePartTooLong{part, text, c->size};
    return std::nullopt;
}

std::optional<NamePartTooLong> namePartTooLong(const NameRec& name)
{
    const struct {
        const char* column;
        const char* part;
        const QString& text;
    } parts[] = {
        {"Name", "name", name.Name},           {"Salute", "title", name.Salute},
        {"FirstNme", "first name", name.FirstNme}, {"Middle", "middle name", name.Middle},
        {"Surname", "last name", name.Surname},  {"Suffix", "suffix", name.Suffix},
        {"Dear", "salutation", name.dear},
    };
    for (const auto& p : parts)
        if (std::optional<NamePartTooLong> tooLong = columnTextTooLong(
                QStringLiteral("clients"), QString::fromLatin1(p.column), QString::fromLatin1(p.part), p.text))
            return tooLong;
    return std::nullopt;
}

QString namePartTooLongText(const NamePartTooLong& tooLong)
{
    return QStringLiteral("The %1 \"%2\" has %3 characters; a %1 can have at most %4.")
        .arg(tooLong.part, tooLong.text, QString::number(tooLong.text.size()), QString::number(tooLong.limit));
}

void ParsePersonName(const QString& text, NameRec& name)
{
    name = NameRec();
    if (text.isEmpty())
        return;
    name.Name = text;

    // The words as parts of the text: only the ones that become a part of
    // the name are copied, each once. On the stack, as a name's few words
    // are: an import splits a name per record. Every blank ends a word, so
    // two blanks give an empty one.
    QVarLengthArray<QStringView, 16> words;
    for (qsizetype from = 0;;) {
        const qsizetype blank = text.indexOf(u' ', from);
        words.append(QStringView(text).mid(from, (blank < 0 ? text.size() : blank) - from));
        if (blank < 0)
            break;
        from = blank + 1;
    }
    const int last = int(words.size()) - 1;
    int first = -1;
    int surname = -1;
    bool suffixFound = false;
    for (int i = 0; i <= last; ++i) {
        const QStringView w = words[i];
        if (first < 0) {
            if (!isTitleWord(w))
                first = i;
            continue;
        }
        const bool initial = w.size() == 1 || (w.size() == 2 && w[1] == u'.');
        if (!initial && isSuffixFragment(w)) {
            surname = i - 1;
            suffixFound = true;
            break;
        }
    }
    if (first < 0)
        first = 0;
    if (!suffixFound)
        surname = last;

    name.FirstNme = words.value(first).toString();
    if (surname > 0)
        name.Surname = words.value(surname).toString(); // after a title, one word is both first name and surname
    for (int i = first + 1; i < surname; ++i)
        appendWord(name.Middle, words[i]);
    for (int i = 0; i < first; ++i)
        appendWord(name.Salute, words[i]);
    if (suffixFound)
        for (int i = surname + 1; i <= last; ++i)
            appendWord(name.Suffix, words[i]);

    if (name.Salute.compare(QStringLiteral("Mr. and Mrs."), Qt::CaseInsensitive) == 0)
        name.Salute = QStringLiteral("Mr. & Mrs.");

    QString kept, overflow;
    if (name.Salute.size() > 10 && SplitTextAt(name.Salute, kept, overflow, 10, true)) {
        name.Salute = kept;
        name.FirstNme = overflow + u' ' + name.FirstNme;
    }
    if (name.Suffix.size() > 10 && SplitTextAt(name.Suffix, kept, overflow, 10, false)) {
        name.Suffix = kept;
        name.Surname = name.Surname + u' ' + overflow;
    }
    if (name.Middle.size() > 20 && SplitTextAt(name.Middle, kept, overflow, 20, false)) {
        name.Middle = kept;
        name.FirstNme = name.FirstNme + u' ' + overflow;
    }
    // An overflow joins a part that may be empty (a suffix word right after
    // the first name leaves no surname), and an empty word (two blanks) joins
    // a part as nothing after a blank: a stored part never starts or ends
    // with one, or the contact sorts ahead of every other by it.
    for (QString* part : {&name.Salute, &name.FirstNme, &name.Middle, &name.Surname, &name.Suffix})
        *part = part->trimmed();
}

bool SplitTextAt(const QString& text, QString& kept, QString& overflow, int width, bool fromStart)
{
    kept.clear();
    overflow.clear();
    if (text.size() <= width)
        return false;
    const QStringList words = text.split(u' ');
    bool overflowing = false;
    const int n = int(words.size());
    for (int k = 0; k < n; ++k) {
        const QString& w = words[fromStart ? k : n - 1 - k];
        if (!overflowing) {
            const qsizetype reach = kept.isEmpty() ? w.size() : kept.size() + 1 + w.size();
            if (reach > width)
                overflowing = true;
        }
        QString& target = overflowing ? overflow : kept;
        if (target.isEmpty())
            target = w;
        else if (fromStart)
            target += u' ' + w;
        else
            target = w + u' ' + target;
    }
    return true;
}

bool ParseCityStateZip(const QString& line, AddressRec& address)
{
    const qsizetype comma = line.indexOf(u',');
    if (comma < 0)
        return false;
    address.City = line.left(comma).trimmed();
    const QString rest = line.mid(comma + 1).trimmed();
    const qsizetype blank = rest.indexOf(u' ');
    if (blank >= 0) {
        address.State = rest.left(blank).trimmed();
        address.Zip = rest.mid(blank + 1).trimmed();
    } else if (!rest.isEmpty()) {
        // "City, ST" without a zip: the text after the comma is the state,
        // rather than lost.
        address.State = rest;
    }
    return true;
}

void ParseAddressBlock(const QString& input, AddressRec& address)
{
    address = AddressRec();
    // Carriage returns typed before line feeds are not part of any field.
    QString text = input;
    text.remove(u'\r');

    QStringList lines;
    if (!text.contains(u'\n')) {
        lines << text;
    } else {
        QString rest = text;
        while (rest.contains(u'\n') && lines.size() < 4) {
            const qsizetype lf = rest.indexOf(u'\n');
            lines << rest.left(lf).trimmed();
            rest = rest.mid(lf + 1).trimmed();
            if (!rest.isEmpty() && !rest.contains(u'\n') && lines.size() < 4)
                lines << rest;
        }
    }
    const QString line1 = lines.value(0), line2 = lines.value(1), line3 = lines.value(2), line4 = lines.value(3);
    if (!line1.isEmpty())
        address.Address = line1;
    if (!line2.isEmpty() && !ParseCityStateZip(line2, address))
        address.Apt = line2;
    if (!line3.isEmpty() && !ParseCityStateZip(line3, address))
        address.Country = line3;
    if (!line4.isEmpty() && address.Country.isEmpty())
        address.Country = line4;
}

QDateTime DateRangeValue(const QDate& date, bool endOfDay)
{
    return QDateTime(date, endOfDay ? QTime(23, 59, 59) : QTime(0, 0, 0));
}

void AddRowWithID(DBase& db, int id, const QString& table)
{
    static const QStringList valueTables = {QStringLiteral("clntudf"), QStringLiteral("clntudf2"),
                                            QStringLiteral("projudf"), QStringLiteral("acctudf"),
                                            QStringLiteral("produdf"), QStringLiteral("listudf")};
    const TableDef* t = db.schema().table(table);
    if (!t || !valueTables.contains(t->name, Qt::CaseInsensitive))
        throw DbError(DbError::Kind::MissingObject, QStringLiteral("'%1' is not a user-field value table.").arg(table));
    db.Execute(QStringLiteral("INSERT INTO %1 (id) VALUES (?)").arg(t->name), {id});
}

} // namespace tavrell::shell
