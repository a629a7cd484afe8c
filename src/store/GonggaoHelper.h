#pragma once

#include "store/SqliteDatabase.h"

#include <QString>
#include <QStringList>

// The bulletins the user has opened: Documents/gonggao.sqlite, table gonggao_msg with one row per
// bulletin uid ("gonggao_id" primary key, "kanguo" always "yes").
//
// The database is opened on the first operation and kept open while the store lives. When it
// cannot be opened (a damaged or unreadable file) every operation does nothing and the list of
// read bulletins is empty.
class GonggaoHelper {
public:
    GonggaoHelper();
    ~GonggaoHelper();

    void creatGonggaoTable();
    // Marks the bulletin read; marking it again changes nothing. An id longer than maxIdLength is
    // not stored (a server's 2 MB id would go into the file at each tap): that bulletin stays unread.
    void insertGonggaoId(const QString& gonggaoId);
    static constexpr qsizetype maxIdLength = 64;
    // The uids of the read bulletins, in the order the query gives them.
    [[nodiscard]] QStringList selectGonggaoId();

    // The handle, opened on first use; nullptr when the file cannot be opened.
    SqliteDatabase* db();
    // Where the file is (tests look at it); empty when the data root may not be used.
    [[nodiscard]] static QString databasePath();

private:
    SqliteDatabase database;
};
