/*
 * Feeds the session's data dictionary. Two adapters present the choice lists and the user-defined
 * fields through the interfaces the dictionary reads, and sessionSources gathers them with the
 * users, terms and pictures. Installing builds nothing yet: it registers the build as a session
 * start step, a caption lookup that answers from the built dictionary, and a hook that rebuilds
 * one table's map when its fields change.
 */
#include "DictionaryInstall.h"

#include "catalog/SessionDictionary.h"
#include "controls/UDFMaster.h"
#include "foundation/CodeLists.h"
#include "foundation/Session.h"
#include "foundation/Vocabulary.h"
#include "foundation/ui/SharedImages.h"
#include "shell/ChangeCheck.h"
#include "shell/SessionStartSteps.h"
#include "shell/ui/ProgramContext.h"
#include "trading/PortfolioNames.h"

namespace tavrell {

using namespace catalog;

namespace {

class SessionChoices : public ChoiceListSource {
public:
    ValueList GetChoiceArrays(const QString& tag) const override
    {
        ValueList values;
        QList<int> codes;
        int count = 0;
        sessionChoices().GetChoiceArrays(tag, values.texts, codes, count);
        // The smaller of count and the list's size bounds the ids, and the texts are then cut to
        // that length: a count of 3 with 5 codes keeps 3 of each.
        values.ids = QList<qint32>(codes.begin(), codes.begin() + std::min<qsizetype>(count, codes.size()));
        values.texts = values.texts.mid(0, values.ids.size());
        return values;
    }
};

class SessionUserFields : public UserFieldSource {
public:
    int GetNumUDFs(const QString& table, qint32 userId) const override
    {
        return controls::UDFMaster1().GetNumUDFs(table, userId);
    }
    bool FillUDF(const QString& table, qint32 userId, int row, UserFieldDefinition& definition) const override
    {
        const controls::UdfDefinition* d = controls::UDFMaster1().FillUDF(table, userId, row);
        // No such row: the caller's definition stays as it was.
        if (!d)
            return false;
        definition.column = d->Col;
        definition.description = d->Descrpn;
        definition.type = d->Type;
        definition.decimals = d->Decimals;
        // Cleared first, so a definition reused for the next row does not keep the choices of the
        // last one.
        definition.choices.clear();
        for (const QString& choice : d->Choices)
            if (!choice.isEmpty())
                definition.choices.append(choice);
        definition.udfClass = d->Class;
        definition.owner = d->UserId;
        return true;
    }
};

// Appends a picture for each code from 0 up without gaps, so that a picture's index in the list is
// its code.
std::shared_ptr<const ImageList> pictures(int count, QIcon (*icon)(int))
{
    auto images = std::make_shared<ImageList>();
    for (int code = 0; code < count; ++code)
        images->append(icon(code).pixmap(16, 16).toImage());
    return images;
}

DictionarySources sessionSources()
{
    // Static, because the sources carry only the addresses of these two and are returned to the
    // caller.
    static const SessionChoices choices;
    static const SessionUserFields userFields;
    const Session& session = currentSession();
    DictionarySources sources;
    sources.currentUserId = session.userId();
    for (const VisibleUser& user : session.VisibleUsers)
        sources.visibleUsers.append({user.Name, user.ID, user.UserType});
    sources.choices = &choices;
    sources.userFields = &userFields;
    sources.projectsTerm = QString::fromLatin1(Vocabulary::ProjectTermPlural);
    sources.projectTerm = QString::fromLatin1(Vocabulary::ProjectTerm);
    sources.financialTerm = QString::fromLatin1(Vocabulary::FinancialTerm);
    sources.classTerm = QString::fromLatin1(Vocabulary::ClassTerm);
    sources.activityTypeNames = Vocabulary::activityTypes();
    sources.activityImages = pictures(Vocabulary::activityTypeCount(), &SharedImages::activityTypeIcon);
    sources.listKindImages = pictures(SharedImages::ListKindCount, &SharedImages::listKindIcon);
    trading::addPortfolioNames(sources);
    return sources;
}

} // namespace

void installDataDictionary(shell::ProgramContext& program)
{
    // After the user fields (Messages + 100) and the portfolio code tables
    // (RecentLists + 50), whose names the dictionary offers.
    program.sessionStart().add(QStringLiteral("data dictionary"), shell::SessionStartRank::RecentLists + 60,
                               [] { sessionDictionary().build(sessionSources()); });
    // "Changes Detected" names the fields by the captions the catalogue gives them.
    shell::setFieldCaptionLookup([](const QString& table, const QString& column, int recordKind) {
        SessionDictionary& session = sessionDictionary();
        if (!session.isBuilt())
            return QString();
        // A negative kind means that the caller names none; the field is then looked up as a
        // contact's.
        const RecordKind kind = recordKind >= 0 ? RecordKind(recordKind) : RecordKind::Contact;
        const FieldMap* map = session.dictionary().GetFieldMap(table.toLower(), kind);
        return map ? map->FieldDesc(column) : QString();
    });
    controls::UDFMaster& master = controls::UDFMaster1();
    // The handler set before is moved into the new one and still runs first, so installing this
    // one does not silence it.
    master.UDFChange = [earlier = std::move(master.UDFChange)](const QString& table) {
        if (earlier)
            earlier(table);
        sessionDictionary().rebuildUserFieldMap(table);
    };
}

} // namespace tavrell
