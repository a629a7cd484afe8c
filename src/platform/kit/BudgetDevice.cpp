/*
 * Serves bytes straight from the borrowed array, at most pieceBytes per read, asking the budget
 * before each read.
 */
#include "platform/kit/BudgetDevice.h"

#include "platform/kit/DecodeBudget.h"

#include <algorithm>
#include <cstring>

BudgetDevice::BudgetDevice(const QByteArray& bytes, DecodeBudget& budget, qint64 pieceBytes)
    : bytes(bytes)
    , budget(budget)
    , pieceBytes(pieceBytes)
{
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

bool BudgetDevice::atEnd() const
{
    return ended || QIODevice::atEnd();
}

qint64 BudgetDevice::readData(char* data, qint64 maxSize)
{
    // Once ended, every later read returns -1, and atEnd() stays true.
    if (ended || budget.ended()) {
        ended = true;
        return -1;
    }
    // E.g. 100 bytes left, pieceBytes 64 and a request of 4096 give 64.
    const qint64 length = std::min({ maxSize, pieceBytes, qint64(bytes.size()) - pos() });
    if (length <= 0)
        return 0;
    std::memcpy(data, bytes.constData() + pos(), size_t(length));
    return length;
}
