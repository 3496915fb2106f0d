#pragma once

#include "game/server/peer/loopbackserver.h"
#include "game/server/plainclient.h"
#include "game/server/reader772.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace servertest {

using loopback::ByteReader;
using loopback::GameWorld;
using loopback::LoopbackServer;
using loopback::ServerEvent;
using qentest::WirePosition;
namespace world = loopback::defaultworld;

// A row or column of map the server sends: its opcode and the rectangle
// it describes.
struct Rect
{
    uint8_t opcode;
    int x;
    int y;
    int width;
    int height;
};

inline LoginFields goodLogin()
{
    return { 772, world::AccountNumber, world::CharacterName, world::Password, {} };
}

class ServerTest : public ::testing::Test
{
protected:
    void SetUp() override { server = std::make_unique<LoopbackServer>(makeWorld(), sharedKey()); }
    virtual GameWorld makeWorld() { return GameWorld::makeDefault(); }

    std::unique_ptr<PlainClient> connect() { return std::make_unique<PlainClient>(server->port()); }

    // A client in the game, its first message read (or handed back).
    std::unique_ptr<PlainClient> enterGame(std::string* first = nullptr, const LoginFields& fields = goodLogin())
    {
        auto client = connect();
        client->sendFrame(gameLoginPacket(server->key(), fields));
        client->codec().setKey(TestKey);
        std::optional<std::string> message = client->receive();
        EXPECT_TRUE(message) << "no first message";
        if (first && message)
            *first = *message;
        return client;
    }

    bool sawEvent(ServerEvent::Kind kind, const std::string& detail = {})
    {
        return server->events().waitFor(
            [&](const std::vector<ServerEvent>& events) {
                return std::any_of(events.begin(), events.end(), [&](const ServerEvent& e) {
                    return e.kind == kind && e.detail.find(detail) != std::string::npos;
                });
            },
            testwait::scaled(std::chrono::milliseconds(3000)));
    }

    std::unique_ptr<LoopbackServer> server;
};

}
