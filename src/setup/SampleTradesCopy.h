#pragma once

#include <QHash>
#include <QVariantList>

#include <memory>

class QTemporaryDir;

namespace tavrell {
class DBase;
}

namespace tavrell::setup {

/// Where the sample office's trades are posted. On SQLite the office itself.
/// On PostgreSQL each posting statement is a round trip to the server (about
/// 110,000 for the full office, most of its time), so the postings run on a
/// private SQLite copy of the rows they read (accounts, products, prices,
/// splits) inside a transaction, as they would inside the office's, and the
/// rows they leave go to the office set-wise afterwards (`writeBack`): the
/// trades in bulk under keys the office hands out, in the order they were
/// stored, so that they keep their keys and links; the accounts' cash and
/// date of last trade a few hundred rows to a statement.
///
/// The postings write table `trans` and the cash and date of last trade of
/// `files`, nothing else; the office holds no trades yet (otherwise the
/// postings run on the office).
class SampleTradesCopy {
public:
    explicit SampleTradesCopy(DBase& office);
    ~SampleTradesCopy();
    SampleTradesCopy(const SampleTradesCopy&) = delete;
    SampleTradesCopy& operator=(const SampleTradesCopy&) = delete;

    /// The database to post on.
    DBase& db();
    /// Writes the trades and the accounts' changes into the office, inside
    /// the office's transaction; nothing when the postings ran on it. Throws DbError.
    void writeBack();

private:
    DBase& m_office;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<DBase> m_copy;
    QHash<qint32, QVariantList> m_accounts; ///< cash and last trade of each account as copied
};

} // namespace tavrell::setup
