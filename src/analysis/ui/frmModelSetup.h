#pragma once

#include "analysis/ModelSetup.h"

#include <QDialog>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class QListWidget;
class QPushButton;
class QTabWidget;
class QTreeWidget;

namespace tavrell::analysis {

/// What "Portfolio Model Setup" needs of the program.
struct ModelSetupServices {
    DBase* db = nullptr;
    ChoiceCache* choices = nullptr;
    qint32 userId = 0;
    /// Lets the user pick one product: its id and symbol; nullopt when cancelled.
    std::function<std::optional<std::pair<qint32, QString>>()> pickProduct;
};

/// "Portfolio Model Setup": the logged-on user's model portfolio for each
/// investment objective, as target percentages of asset classes, product
/// types and products (the industry sectors are kept, though not shown).
/// Opened modally by the Tools command "Modeling"; it closes itself at once
/// when no investment objective is defined.
class frmModelSetup : public QDialog {
    Q_OBJECT
public:
    explicit frmModelSetup(ModelSetupServices services, QWidget* parent = nullptr);
    ~frmModelSetup() override;

    /// Whether there was anything to set up (an investment objective).
    bool hasObjectives() const { return m_hasObjectives; }

    /// Saves the model shown when it changed; with `ask`, asks first (No
    /// keeps the edits unsaved). False when the save failed.
    bool SaveMe(bool ask);

    QListWidget* lstInvObj;
    QTabWidget* tabModel;
    std::array<QTreeWidget*, trading::ModelLevelCount> lstTargets{};
    std::array<QPushButton*, trading::ModelLevelCount> cmdEdit{};
    QPushButton* cmdAdd;
    QPushButton* cmdRemove;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void chooseObjective(int row);
    void fillTargetList(trading::ModelLevel level);
    void editTarget(int level);
    void addProduct();
    void removeProduct();
    void ok();
    void cancel();
    int selectedIndex(int level) const;

    ModelSetupServices m_services;
    std::unique_ptr<ModelSetup> m_setup;
    bool m_hasObjectives = false;
    bool m_closing = false;
    int m_loadedRow = -1;
};

/// Shows "Portfolio Model Setup" modally over `parent`.
void showModelSetup(ModelSetupServices services, QWidget* parent);

} // namespace tavrell::analysis
