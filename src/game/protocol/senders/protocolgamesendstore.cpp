#include "game/protocol/core/protocolgame.h"

#include "game/session/game.h"
#include "game/protocol/core/itemclassification.h"
#include "net/gamefeature.h"
#include "net/outputmessage.h"

// The market's and the store's requests. Option bytes the scripts pass go
// out unchanged.

namespace {

namespace clientop {
constexpr uint8_t TransferCoins = 0xEF;
constexpr uint8_t MarketLeave = 0xF4;
constexpr uint8_t MarketBrowse = 0xF5;
constexpr uint8_t MarketCreate = 0xF6;
constexpr uint8_t MarketCancel = 0xF7;
constexpr uint8_t MarketAccept = 0xF8;
constexpr uint8_t OpenStore = 0xFA;
constexpr uint8_t RequestStoreOffers = 0xFB;
constexpr uint8_t BuyStoreOffer = 0xFC;
constexpr uint8_t OpenTransactionHistory = 0xFD;
constexpr uint8_t RequestTransactionHistory = 0xFE;
}

enum StoreRequest : uint8_t
{
    Home = 0,
    PremiumBoost = 1,
    CategoryOffers = 2,
    UsefulThings = 3,
    OfferById = 4,
    Search = 5,
};

constexpr uint8_t BrowseItem = 3;

} // namespace

void ProtocolGame::sendTransferCoins(const std::string& recipient, uint32_t amount)
{
    const auto message = requestOf(clientop::TransferCoins);
    message->addString(recipient);
    message->addU32(amount);
    send(message);
}

void ProtocolGame::sendMarketLeave()
{
    send(requestOf(clientop::MarketLeave));
}

void ProtocolGame::sendMarketBrowse(uint8_t browseType, uint16_t itemId, uint8_t tier)
{
    const auto message = requestOf(clientop::MarketBrowse);
    if (g_game.getClientVersion() <= 1250) {
        message->addU16(itemId);
    } else {
        message->addU8(browseType);
        if (itemId != 0) {
            message->addU16(itemId);
            if (browseType == BrowseItem && hasUpgradeClassification(itemId))
                message->addU8(tier);
        }
    }
    send(message);
}

void ProtocolGame::sendMarketCreate(uint8_t type, uint16_t itemId, uint8_t tier, uint16_t amount, uint64_t price,
                                    uint8_t anonymous)
{
    const auto message = requestOf(clientop::MarketCreate);
    message->addU8(type);
    message->addU16(itemId);
    if (hasUpgradeClassification(itemId))
        message->addU8(tier);
    message->addU16(amount);
    message->addU64(price);
    message->addU8(anonymous);
    send(message);
}

void ProtocolGame::sendMarketCancel(uint32_t timestamp, uint16_t counter)
{
    const auto message = requestOf(clientop::MarketCancel);
    message->addU32(timestamp);
    message->addU16(counter);
    send(message);
}

void ProtocolGame::sendMarketAccept(uint32_t timestamp, uint16_t counter, uint16_t amount)
{
    const auto message = requestOf(clientop::MarketAccept);
    message->addU32(timestamp);
    message->addU16(counter);
    message->addU16(amount);
    send(message);
}

void ProtocolGame::sendOpenStore(uint8_t serviceType, const std::string& category)
{
    const auto message = requestOf(clientop::OpenStore);
    if (g_game.getFeature(Kvc::GameIngameStoreServiceType)) {
        message->addU8(serviceType);
        message->addString(category);
    }
    send(message);
}

void ProtocolGame::sendRequestStoreHome()
{
    const auto message = requestOf(clientop::RequestStoreOffers);
    message->addU8(Home);
    send(message);
}

void ProtocolGame::sendRequestStorePremiumBoost()
{
    const auto message = requestOf(clientop::RequestStoreOffers);
    message->addU8(PremiumBoost);
    message->addU8(1);
    send(message);
}

void ProtocolGame::sendRequestStoreOffers(const std::string& category, const std::string& subCategory, uint8_t sortOrder,
                                          uint8_t serviceType)
{
    const auto message = requestOf(clientop::RequestStoreOffers);
    message->addU8(CategoryOffers);
    message->addString(category);
    message->addString(subCategory);
    message->addU8(sortOrder);
    message->addU8(serviceType);
    send(message);
}

void ProtocolGame::sendRequestUsefulThings(uint8_t option)
{
    const auto message = requestOf(clientop::RequestStoreOffers);
    message->addU8(UsefulThings);
    message->addU8(option);
    send(message);
}

void ProtocolGame::sendRequestStoreOfferById(uint32_t offerId, uint8_t sortOrder, uint8_t serviceType)
{
    const auto message = requestOf(clientop::RequestStoreOffers);
    message->addU8(OfferById);
    message->addU32(offerId);
    message->addU8(sortOrder);
    message->addU8(serviceType);
    send(message);
}

void ProtocolGame::sendRequestStoreSearch(const std::string& text, uint8_t sortOrder, uint8_t serviceType)
{
    const auto message = requestOf(clientop::RequestStoreOffers);
    message->addU8(Search);
    message->addString(text);
    message->addU8(sortOrder);
    message->addU8(serviceType);
    send(message);
}

void ProtocolGame::sendBuyStoreOffer(uint32_t offerId, uint8_t productType, const std::string& text, uint8_t extra,
                                     const std::string& secondText)
{
    const auto message = requestOf(clientop::BuyStoreOffer);
    message->addU32(offerId);
    message->addU8(productType);
    if (productType >= 1 && productType <= 5)
        message->addString(text);
    if (productType == 3 || productType == 5)
        message->addU8(extra);
    if (productType == 5)
        message->addString(secondText);
    send(message);
}

void ProtocolGame::sendOpenTransactionHistory(uint8_t entriesPerPage)
{
    const auto message = requestOf(clientop::OpenTransactionHistory);
    message->addU8(entriesPerPage);
    send(message);
}

void ProtocolGame::sendRequestTransactionHistory(uint32_t page, uint32_t entriesPerPage)
{
    const auto message = requestOf(clientop::RequestTransactionHistory);
    if (g_game.getClientVersion() > 1096) {
        message->addU32(page);
        message->addU8(static_cast<uint8_t>(entriesPerPage));
    } else {
        message->addU16(static_cast<uint16_t>(page));
        message->addU32(entriesPerPage);
    }
    send(message);
}
