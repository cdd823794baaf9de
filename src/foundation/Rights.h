#pragma once

#include <QString>
#include <array>

namespace tavrell {

class RecSet;

/// The rights of the logged-on user: a fixed tree of named rights, each
/// granted or not by the rights string of the user's access level. Code
/// tests `Rights(index)` before opening an area or allowing a change, and
/// calls `ShowNoAccess(index)` to tell the user what is missing.
class RightsTable {
public:
    static constexpr int Size = 255;
    /// The length the administration utility writes a level's string in.
    static constexpr int StoredLength = 245;

    // Rights other code names by index.
    static constexpr int Contacts = 0;
    static constexpr int Projects = 3;
    static constexpr int AccessAllClients = 76;
    static constexpr int ModifySetup = 80;

    /// Reads the ten level names and the rights string of `levelIndex`
    /// (access level - 1) from the sysinfo row `sysinfo` is on, then builds the tree.
    void LoadRights(int levelIndex, const RecSet& sysinfo);
    /// Builds the tree from `levelRights`, the rights string of the user's level.
    void setLevelRights(const QString& levelRights);
    void DefineRights();

    bool GetLevelBit(int index) const;
    bool Rights(int index) const { return inRange(index) && m_rights[index]; }
    QString RightNames(int index) const { return inRange(index) ? m_names[index] : QString(); }
    int RightParents(int index) const { return inRange(index) ? m_parents[index] : -1; }
    bool RightDefined(int index) const { return inRange(index) && m_defined[index]; }
    /// The name of level 1..10.
    QString LevelNames(int level) const { return level >= 1 && level <= 10 ? m_levelNames[level - 1] : QString(); }
    /// Renames level 1..10 here, after the administration saved its new name;
    /// the rights stay as loaded.
    void setLevelName(int level, const QString& name)
    {
        if (level >= 1 && level <= 10)
            m_levelNames[level - 1] = name;
    }
    const QString& LevelRights() const { return m_levelRights; }

    /// "You do not have the proper access for requested operation (<name>)."
    void ShowNoAccess(int index) const;

private:
    static bool inRange(int index) { return index >= 0 && index < Size; }
    void DefineRight(int index, int parent, bool applies, const QString& name);

    std::array<bool, Size> m_rights{};
    std::array<QString, Size> m_names;
    std::array<int, Size> m_parents{};
    std::array<bool, Size> m_defined{};
    std::array<QString, 10> m_levelNames;
    QString m_levelRights;
};

} // namespace tavrell
