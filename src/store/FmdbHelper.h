#pragma once

#include "store/SqliteDatabase.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <memory>

// The accounts that logged in on this phone: Documents/user.sqlite, table user_msg with one row
// per phone number ("phonenum" primary key, "password" the 32-digit upper-case MD5 of the
// password, never the password, "time" the last login in whole seconds since 1970 as text).
// A row travels as a map with those three text keys.
//
// The database is opened on the first operation and kept open while the store lives. When it
// cannot be opened (a damaged or unreadable file) every operation does nothing: writes fail and
// reads are empty.
class FmdbHelper {
public:
    FmdbHelper();
    ~FmdbHelper();

    void creatPersonTable();
    // True when a new row was written; false when the phone number already has one (the row is
    // left as it is) or the store cannot be written.
    [[nodiscard]] bool insert(const QVariantMap& account);
    // Replaces the password and time of the account's row.
    void update(const QVariantMap& account);
    // Replaces the time of the row of the map's "phonenum".
    void update1(const QVariantMap& account);
    void delete1(const QString& phoneNumber);
    // Every row, in the order the query gives them.
    [[nodiscard]] QList<QVariantMap> chaxunzhanghao();

    // The handle, opened on first use; nullptr when the file cannot be opened.
    SqliteDatabase* db();
    // Where the file is (tests look at it); empty when the data root may not be used.
    [[nodiscard]] static QString databasePath();

private:
    SqliteDatabase database;
};
