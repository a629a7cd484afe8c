#include "pay/XMLHelper.h"

#include <QXmlStreamReader>

void XMLHelper::startParse(const QByteArray& data)
{
    dictionary.clear();
    contentString.clear();
    QXmlStreamReader reader(data);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::Characters:
            contentString = reader.text().toString();
            break;
        case QXmlStreamReader::EndElement:
            if (reader.name() != QLatin1String("root") && contentString != QLatin1String("\n"))
                dictionary.insert(reader.name().toString(), contentString);
            break;
        default:
            break;
        }
    }
}
