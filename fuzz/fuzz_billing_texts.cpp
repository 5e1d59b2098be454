// The store's texts come back from outside the game: the purchase text, the payload it carries, the
// price answer and the stored consumed-order records. Any text must be refused cleanly, and a store
// that reads must write back to text that reads the same.
#include <cstddef>
#include <cstdint>
#include <string>

#include "shop/Billing.h"
#include "shop/BillingRecords.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 4) {
    case 0: {
      BillingInfo order;
      std::string error;
      Billing::ReadPurchaseText(text, order, error);
      break;
    }
    case 1: {
      Billing::Payload p;
      std::string error;
      Billing::ReadPayload(text, p, error);
      break;
    }
    case 2: {
      BillingPriceInfo info;
      Billing::ReadPriceText(text, info);
      break;
    }
    default: {
      Torvel::Purchase::ConsumeOrderStore store;
      if (!Torvel::Purchase::ReadConsumeStore(text, store)) break;
      std::string once = Torvel::Purchase::WriteConsumeStore(store);
      Torvel::Purchase::ConsumeOrderStore again;
      if (!Torvel::Purchase::ReadConsumeStore(once, again) || Torvel::Purchase::WriteConsumeStore(again) != once)
        __builtin_trap();
      break;
    }
  }
  return 0;
}
