#pragma once

#include <QString>

#include <memory>
#include <stdexcept>

struct sqlite3;

// The business server's accounts in a SQLite file of its own: the phone number and a salted
// PBKDF2 of the password's MD5 (the hash the application sends when it logs in), plus the launch
// records of "recordUnAssociatorInfoAndOpenFlow". Every value is bound as a parameter.
//
// A database that cannot be read or written (damaged, locked, gone) is never taken for an answer:
// every operation throws Failure then, which the services answer as a server error.
class AccountStore {
public:
    struct Failure : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    AccountStore();
    ~AccountStore();

    // Opens (and creates) the file; false with error set when it cannot.
    bool open(const QString& path, QString* error);

    bool exists(const QString& phone) const;
    // passwordMd5: 32 hex digits, compared without regard to case. False when the phone is taken.
    [[nodiscard]] bool create(const QString& phone, const QString& passwordMd5);
    // False when there is no such phone.
    [[nodiscard]] bool setPassword(const QString& phone, const QString& passwordMd5);
    bool check(const QString& phone, const QString& passwordMd5) const;
    void recordOpen(const QString& imei, const QString& version, const QString& model);

private:
    struct Closer {
        void operator()(sqlite3* db) const;
    };
    std::unique_ptr<sqlite3, Closer> db;
};
