#include "crash/delivery/delivery_method.h"

std::unique_ptr<TDeliveryMethod> MailMethodOf(int) {
    return nullptr;
}

std::unique_ptr<TDeliveryMethod> WebMethodOf(int) {
    return nullptr;
}
