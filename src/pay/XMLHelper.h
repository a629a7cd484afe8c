#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// Reads a flat XML answer of WeChat Pay into element name -> text.
class XMLHelper {
public:
    // Parses the data at once. The text of an element is the last run of characters read before its
    // end; elements named "root" and those whose text is exactly "\n" are left out.
    void startParse(const QByteArray& data);
    [[nodiscard]] QMap<QString, QString> getDict() const { return dictionary; }

private:
    QMap<QString, QString> dictionary;
    QString contentString;
};
