#pragma once
// What the student is told of the class records: a record that only waits on this computer (or is
// lost), and, once per start, records of earlier runs still waiting.
#include "ClassDelivery.h"

class QObject;

namespace classui {

// Shows the messages of `delivery` for as long as `context` lives.
void showDeliveryNotices(quiz::ClassDelivery& delivery, QObject* context);

void tellOfRecord(const quiz::DeliveryOutcome& outcome);
void tellOfWaitingRecords(int count);

} // namespace classui
