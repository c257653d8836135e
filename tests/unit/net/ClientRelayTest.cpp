/*
 * Drives ClientRelay through a RelayRig fixture. Fake connections are opened with Connect, client
 * bytes are fed in with Deliver and simulator messages with Simulator, and what each client was
 * sent is read back with Take and reduced by Headers to one comparable string per message. The
 * rig's fields (aircraft, linkState, running, now, joystickReady) set what the relay sees. Its
 * recorders (hooks, planeChanges, scriptTexts, falconKeys, joystick, listener) capture the relay's
 * side effects. ClientRegistration is checked alone first; the relay tests then cover
 * subscription, routing of pages, value sets and inputs, stream framing, link and shutdown
 * notices, and the client list rows.
 */
#include "RelayFakes.h"
#include "TestSupport.h"
#include "core/cockpit/CduRenderer.h"
#include "core/cockpit/DedRenderer.h"
#include "core/cockpit/IndicationFlatten.h"
#include "core/cockpit/IndicationParser.h"
#include "core/net/ClientRegistration.h"
#include "core/protocol/MessageBuilders.h"

#include <gtest/gtest.h>

namespace vantrel::test {
namespace {

// Copies the characters with no terminator, so an empty string gives an empty vector.
std::vector<std::uint8_t> Bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

// "dtype plane device dsize" of each message sent, for compact comparison.
std::vector<std::string> Headers(const std::vector<std::vector<std::uint8_t>>& sent) {
    std::vector<std::string> out;
    for (const auto& message : sent) {
        // A message too short for a header decodes to nothing and is listed as "short N", so the
        // comparison still shows its size instead of failing on a null.
        const auto h = DecodeMessageHeader(std::span<const std::uint8_t>(message));
        if (!h) {
            out.push_back("short " + std::to_string(message.size()));
            continue;
        }
        // The string holds stype, dtype, plane_id, deviceno and dsize. A message whose size is not
        // 28 header bytes plus dsize gets " bad length" appended: dsize 1 with 30 bytes in all
        // shows as "... 1 bad length".
        out.push_back(std::to_string(h->stype) + " " + std::to_string(h->dtype) + " " +
                      std::to_string(h->plane_id) + " " + std::to_string(h->deviceno) + " " +
                      std::to_string(h->dsize) + (message.size() == 28 + h->dsize ? "" : " bad length"));
    }
    return out;
}

// The bytes after the 28-byte header, zero bytes included. The callers check the header first, so
// the message is at least that long.
std::string Payload(const std::vector<std::uint8_t>& message) {
    return {message.begin() + 28, message.end()};
}

// Builds a client Register header by hand, so IsRegistrationRequest and RegistrationFrom can be
// called without going through stream framing.
MessageHeader RegisterHeader(std::uint16_t plane, std::uint16_t device, std::uint32_t dsize) {
    MessageHeader h = InitMessageHeader();
    h.stype = Stype::FromClient;
    h.dtype = Dtype::Register;
    h.plane_id = plane;
    h.deviceno = device;
    h.dsize = dsize;
    return h;
}

// Each case gives plane, device, payload, whether it counts as a registration, and the aircraft
// and subscriptions it yields. In the list cases, entries come out sorted and without duplicates:
// "D10,d3,d3" gives {3, 10}, and "d3,m1,x,M2" gives {3, 101, 102}, with "x" dropped.
TEST(ClientRegistration, FormsAndAircraft) {
    struct Case {
        std::uint16_t plane, device;
        std::string payload;
        bool acted;
        ClientRegistration expected;
    };
    // 603 characters: the case using it keeps the aircraft but subscribes to nothing.
    const std::string longList = "d3," + std::string(600, 'x');
    const Case cases[] = {
        {2, 3, "1", true, {2, {3}}},
        {1, 6, "1", true, {1, {6, 102}}}, // the F/A-18C UFC brings MFCD 2 frames
        {6, 6, "1", true, {6, {6}}},      // not for the F-16C DED
        {1, 3, "1", true, {1, {3}}},
        {8, 3, "1", true, {0, {}}}, // no such aircraft: cleared
        {0, 3, "1", true, {0, {}}},
        {7, 6, "1", true, {7, {6}}},
        {2, 999, "d3,m1,x,M2", true, {2, {3, 101, 102}}},
        {2, 999, "D10,d3,d3", true, {2, {3, 10}}},
        {2, 999, longList, true, {2, {}}}, // too long: aircraft kept, nothing subscribed
        {2, 3, "0", false, {2, {}}},       // neither "1" nor a list: not acted on
        {2, 3, "", false, {2, {}}},
    };
    for (const Case& c : cases) {
        // The payload is cut to 20 characters so the long list does not flood the failure trace.
        SCOPED_TRACE(std::to_string(c.plane) + "/" + std::to_string(c.device) + " " +
                     c.payload.substr(0, 20));
        // dsize is set to the payload's real size, so header and payload agree in every case.
        const auto header = RegisterHeader(c.plane, c.device, static_cast<std::uint32_t>(c.payload.size()));
        const auto payload = Bytes(c.payload);
        EXPECT_EQ(IsRegistrationRequest(header, payload), c.acted);
        // A request that is not acted on has no registration to compare.
        if (c.acted) {
            EXPECT_EQ(RegistrationFrom(header, payload), c.expected);
        }
    }
}

TEST(ClientRelay, RegistrationReplacesThePreviousOneAndIsAnsweredWithLinkStatusWhenAnAircraftIsKnown) {
    RelayRig rig;
    auto a = rig.Connect(5001), b = rig.Connect(5002);

    // No aircraft known: registered, not answered.
    ASSERT_TRUE(rig.Deliver(a, BuildSubscribeList(2, "d3,m1")));
    // rig.aircraft is still 0, so the registration is stored but no reply goes out.
    EXPECT_TRUE(a->Take().empty());

    rig.aircraft = 6;
    ASSERT_TRUE(rig.Deliver(a, BuildSubscribeSingle(6, 6)));
    auto sent = a->Take();
    ASSERT_EQ(sent.size(), 1u);
    // A reply of dtype 9 carries plane 6, device 0 and one payload byte, the same shape
    // SendLinkStatus produces in LinkStatusToAllOrToOneClient.
    EXPECT_EQ(Headers(sent), std::vector<std::string>{"2 9 6 0 1"});
    EXPECT_EQ(Payload(sent[0]), "1");
    EXPECT_TRUE(b->Take().empty());

    // Clients() lists connections in connect order. b has not registered yet, so it shows aircraft
    // 0 and no subscriptions.
    const auto clients = rig.relay.Clients();
    ASSERT_EQ(clients.size(), 2u);
    EXPECT_EQ(clients[0].aircraft, 6);
    EXPECT_EQ(clients[0].subscriptions, std::vector<std::uint32_t>{6});
    EXPECT_EQ(clients[1].aircraft, 0);
    EXPECT_TRUE(clients[1].subscriptions.empty());
    // SubscribersOf takes the subscribed number first and the aircraft second. a matches only on
    // its own aircraft 6.
    EXPECT_EQ(rig.relay.SubscribersOf(6, 6).size(), 1u);
    EXPECT_TRUE(rig.relay.SubscribersOf(6, 2).empty());
    ASSERT_TRUE(rig.Deliver(b, BuildSubscribeList(2, "m1,m2")));
    // b's "m2" on aircraft 2 is number 102, so (102, 2) finds b and (102, 6) finds nobody.
    EXPECT_EQ(rig.relay.SubscribersOf(102, 2).size(), 1u);
    EXPECT_EQ(rig.relay.SubscribersOf(102, 2)[0].get(), b.get());
    EXPECT_TRUE(rig.relay.SubscribersOf(102, 6).empty());
}

TEST(ClientRelay, FrameSubscribersAreTheClientsOfTheAircraftThatAskedForEachDisplay) {
    RelayRig rig;
    auto a10 = rig.Connect(5001), hornet = rig.Connect(5002), both = rig.Connect(5003), other = rig.Connect(5004);
    ASSERT_TRUE(rig.Deliver(a10, BuildSubscribeList(2, "d3,m1")));
    // The F/A-18C's single-form registration of device 6 brings display 2 with it.
    ASSERT_TRUE(rig.Deliver(hornet, BuildSubscribeSingle(1, 6)));
    ASSERT_TRUE(rig.Deliver(both, BuildSubscribeList(2, "m2,m1")));
    ASSERT_TRUE(rig.Deliver(other, BuildSubscribeList(6, "m1,m2")));

    // The first vector gets the clients of the given aircraft that asked for "m1", and the second
    // those that asked for "m2", in connect order. "other" asked for both, but on aircraft 6, so
    // plane 2 leaves it out.
    std::vector<std::shared_ptr<ClientConnection>> first, second;
    rig.relay.CollectFrameSubscribers(2, first, second);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].get(), a10.get());
    EXPECT_EQ(first[1].get(), both.get());
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].get(), both.get());

    first.clear();
    second.clear();
    // On plane 1 only the hornet's implied display 2 is present, so it lands in the second list
    // alone.
    rig.relay.CollectFrameSubscribers(1, first, second);
    EXPECT_TRUE(first.empty());
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].get(), hornet.get());
}

TEST(ClientRelay, PagesGoOnlyToSubscribersOfTheCurrentAircraft) {
    RelayRig rig;
    const std::string cdu = ReadFileBytes(TestDataPath("indication/a10c_WAYPT.txt"));
    const std::string ded = ReadFileBytes(TestDataPath("indication/f16c_COM_2.txt"));
    const std::string ufc =
        ReadFileBytes(TestDataPath("indication/reconstructed/fa18c_UFC.reconstructed.txt"));
    auto a10 = rig.Connect(1), a10list = rig.Connect(2), a10other = rig.Connect(3), f16 = rig.Connect(4),
         fa18 = rig.Connect(5), idle = rig.Connect(6);
    // a10list lists d6 and d3, so it shares a10's CDU pages. a10other asks for device 6 on plane 2
    // and gets nothing here.
    rig.Deliver(a10, BuildSubscribeSingle(2, 3));
    rig.Deliver(a10list, BuildSubscribeList(2, "d6,d3"));
    rig.Deliver(a10other, BuildSubscribeSingle(2, 6));
    rig.Deliver(f16, BuildSubscribeSingle(6, 6));
    rig.Deliver(fa18, BuildSubscribeSingle(1, 6));

    rig.aircraft = 2;
    ASSERT_TRUE(rig.Simulator(Dtype::Indication, 2, 3, cdu));
    // Plane 0 in the header: the relay judges the aircraft from the content and still sends to the
    // plane-2 subscribers.
    ASSERT_TRUE(rig.Simulator(Dtype::Indication, 0, 3, cdu)); // the aircraft judged from the content
    ASSERT_TRUE(rig.Simulator(Dtype::Indication, 6, 6, ded)); // another aircraft: a change, no page
    EXPECT_EQ(Headers(a10->Take()), (std::vector<std::string>{"2 2 2 3 480", "2 2 2 3 480"}));
    EXPECT_EQ(Headers(a10list->Take()), (std::vector<std::string>{"2 2 2 3 480", "2 2 2 3 480"}));
    // a10other's device does not match, and f16 and fa18 registered for other aircraft than the
    // current 2.
    for (auto* quiet : {&a10other, &f16, &fa18, &idle})
        EXPECT_TRUE((*quiet)->Take().empty());
    EXPECT_EQ(rig.planeChanges, std::vector<std::int64_t>{6});
    const std::string n = std::to_string(cdu.size());
    // Each simulator message leaves a "seen" hook with its plane, device and size, and each
    // rendered page a "page cdu". The plane-6 message while 2 is current leaves only "seen".
    EXPECT_EQ(rig.hooks, (std::vector<std::string>{"seen 2 3 1 " + n, "page cdu", "seen 0 3 1 " + n,
                                                   "page cdu", "seen 6 6 1 " + std::to_string(ded.size())}));

    // The page sent is the page rendered, and the model holds it.
    CduScreen expected;
    // The same text is rendered independently, and its cells are compared with those the relay's
    // page model holds.
    ASSERT_TRUE(RenderCduPage(*ParseIndicationText(cdu), expected));
    EXPECT_EQ(rig.relay.Page().Snapshot().cells, expected.cells);
    EXPECT_EQ(rig.relay.Page().LastKind(), PageKind::Cdu);

    // Once 6 is current, the DED goes to f16 alone, as the 480-byte PagePayload of a DedScreen
    // rendered from the same text.
    rig.aircraft = 6;
    ASSERT_TRUE(rig.Simulator(Dtype::Indication, 6, 6, ded));
    auto sent = f16->Take();
    ASSERT_EQ(Headers(sent), std::vector<std::string>{"2 2 6 6 480"});
    DedScreen dedScreen;
    ASSERT_TRUE(RenderDedPage(*ParseIndicationText(ded), dedScreen));
    const auto dedPage = dedScreen.PagePayload();
    EXPECT_EQ(Payload(sent[0]), std::string(dedPage.begin(), dedPage.end()));
    // Compares the first cell of the model's top line with the renderer's cell (0, 0).
    EXPECT_EQ(rig.relay.Page().ReadLine(0)[0], dedScreen.at(0, 0));
    EXPECT_EQ(rig.relay.Page().LastKind(), PageKind::Ded);
    EXPECT_TRUE(a10->Take().empty());
    EXPECT_TRUE(a10other->Take().empty()); // registered device 6, but for the A-10C

    rig.aircraft = 1;
    ASSERT_TRUE(rig.Simulator(Dtype::Indication, 1, 6, ufc));
    sent = fa18->Take();
    ASSERT_EQ(sent.size(), 1u);
    // The UFC is not sent as a page grid: the payload is the flattened indication text, and dsize
    // is its length.
    const std::string text = FlattenIndicationText(*ParseIndicationText(ufc));
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(Headers(sent)[0], "2 2 1 6 " + std::to_string(text.size()));
    EXPECT_EQ(Payload(sent[0]), text);
    EXPECT_TRUE(f16->Take().empty());
}

TEST(ClientRelay, ValueSetsOfAnyLengthGoWholeToTheCurrentAircraftsClientsWhileTheLinkIsUp) {
    RelayRig rig;
    auto mine = rig.Connect(1), other = rig.Connect(2), unregistered = rig.Connect(3);
    rig.Deliver(mine, BuildSubscribeSingle(6, 6));
    rig.Deliver(other, BuildSubscribeSingle(2, 3));
    rig.aircraft = 6;
    // Clears what the registration produced, so only value-set messages are counted below.
    mine->Take();

    // A 20000-byte set and an empty one also go out whole, each as exactly one message with dsize
    // equal to its length.
    std::string big(20000, '7');
    big[0] = '1';
    for (const std::string& payload : {std::string("1,0,0.0,0.5,0.0,1.0"), big, std::string()}) {
        ASSERT_TRUE(rig.Simulator(Dtype::Values, 6, 17, payload));
        const auto sent = mine->Take();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(Headers(sent)[0], "2 4 6 17 " + std::to_string(payload.size()));
        EXPECT_EQ(Payload(sent[0]), payload);
    }
    // With linkState 2, nothing is forwarded to any client.
    rig.linkState = 2;
    ASSERT_TRUE(rig.Simulator(Dtype::Values, 6, 17, "1,0"));
    EXPECT_TRUE(mine->Take().empty());
    EXPECT_TRUE(other->Take().empty());
    EXPECT_TRUE(unregistered->Take().empty());
}

TEST(ClientRelay, InputsGoToTheScriptOnlyForTheCurrentAircraft) {
    RelayRig rig;
    auto client = rig.Connect(1);
    rig.aircraft = 2;
    // Each click is an Input message for device 6 with the 5-byte payload "3,1,1".
    const auto click = [](std::uint16_t plane) {
        return BuildClientMessage(Dtype::Input, plane, 6, std::vector<std::uint8_t>{'3', ',', '1', ',', '1'});
    };
    // Plane 6 while 2 is current: dropped, so four deliveries give only three script texts.
    ASSERT_TRUE(rig.Deliver(client, click(6)));
    ASSERT_TRUE(rig.Deliver(client, click(2)));
    ASSERT_TRUE(rig.Deliver(client, BuildClientMessage(Dtype::Query, 2, 24, {})));
    // Joystick messages take the script path while no joystick is ready.
    const auto joystick = BuildJoystickMessage(2, {1, 5, 1});
    ASSERT_TRUE(rig.Deliver(client, {joystick.begin(), joystick.end()}));
    EXPECT_EQ(rig.scriptTexts.size(), 3u);
    // The text keeps the comma layout that ValidateDatagram reads: tag, version major and minor,
    // stype, dtype, plane, device, dsize, then the payload.
    EXPECT_EQ(rig.scriptTexts[0], "dcsworld,2,0,2,6,2,6,5,3,1,1");
    // An empty Query payload ends the text at dsize 0, with no trailing comma.
    EXPECT_EQ(rig.scriptTexts[1], "dcsworld,2,0,2,5,2,24,0");
    // The binary payload goes as text up to its first zero byte (device 1 is 01 00 00 00).
    EXPECT_EQ(rig.scriptTexts[2], std::string("dcsworld,2,0,2,10,2,0,12,\x01"));
    // No joystick is ready, so the joystick recorder stays empty.
    EXPECT_TRUE(rig.joystick.Take().empty());
}

TEST(ClientRelay, FalconBmsDedAndIcpKeysOnlyForClientsThatRegisterForIt) {
    RelayRig rig;
    auto bms = rig.Connect(1), dcs = rig.Connect(2), late = rig.Connect(3);
    rig.aircraft = PlaneId::F16Bms;
    ASSERT_TRUE(rig.Deliver(bms, BuildSubscribeList(7, "d6")));
    ASSERT_TRUE(rig.Deliver(dcs, BuildSubscribeList(6, "d6,m1")));
    // Clears the registration answers, so only DED traffic is counted.
    bms->Take();
    dcs->Take();

    // Line 0 "UHF" with its "H" marked inverse; the arrows come as '"' (byte 1 in the shared memory).
    DedBlocks ded;
    ded.text.fill(' ');
    for (std::size_t i = 0; i < 3; ++i) ded.text[i] = static_cast<std::uint8_t>("UHF"[i]);
    ded.text[30] = 1;
    ded.marks[1] = 2;
    FalconMirror mirror;
    // The mirror calls back only when a written buffer differs from the last one, which is why the
    // second Write below sends nothing.
    mirror.OnWrite([&rig](const FalconMirror::Buffer& buffer) { rig.relay.RelayFalconDed(buffer); });
    mirror.Write(ded);
    mirror.Write(ded); // the same page again: nothing new is sent

    auto sent = bms->Take();
    ASSERT_EQ(Headers(sent), std::vector<std::string>{"2 2 7 6 480"});
    const std::string page = Payload(sent[0]);
    // Each cell is two bytes, character then attribute. The marked "H" carries attribute 1, and
    // its neighbours carry 0.
    EXPECT_EQ(page.substr(0, 6), std::string("U\0H\x01" "F\0", 6));
    EXPECT_EQ(page.substr((24 + 4) * 2, 2), std::string("\"\0", 2)); // line 1 column 4
    EXPECT_TRUE(dcs->Take().empty());
    // A client registering later gets the last page after its link notice.
    ASSERT_TRUE(rig.Deliver(late, BuildSubscribeList(7, "d6")));
    // The late client first gets the link notice, then the last DED page, without a new Write.
    EXPECT_EQ(Headers(late->Take()), (std::vector<std::string>{"2 9 7 0 1", "2 2 7 6 480"}));

    // ICP keys by the device's key index; anything else is no key.
    for (const char* payload : {"17,1", "17,0", "29,1", "3,2", "-1,1", "4", "4,1,1", "x,1", "0,1"})
        ASSERT_TRUE(rig.Deliver(bms, BuildClientMessage(Dtype::Input, 7, 6, Bytes(payload))));
    EXPECT_EQ(rig.falconKeys, (std::vector<std::pair<int, int>>{{17, 1}, {17, 0}, {0, 1}}));
    EXPECT_TRUE(rig.scriptTexts.empty());
    // A key for Falcon BMS while DCS World is flown goes nowhere.
    rig.aircraft = PlaneId::F16C;
    ASSERT_TRUE(rig.Deliver(bms, BuildClientMessage(Dtype::Input, 7, 6, Bytes("17,1"))));
    // The count stays at 3: the key for plane 7 is dropped once F16C is current.
    EXPECT_EQ(rig.falconKeys.size(), 3u);
}

TEST(ClientRelay, JoystickMessagesDriveTheJoystickWhenItIsReady) {
    struct Case {
        JoystickInput input;
        std::vector<std::string> calls;
    };
    // Devices 0 and 17 are dropped before any acquire. A device in range is acquired even when its
    // code then maps to nothing. Codes 1 and 128 are buttons, logged value, device, code. 1001 to
    // 1008 are axes with usage 48 plus the offset (1008 gives 56). 2001 to 2004 are discrete and
    // 2011 to 2014 continuous POV hats, numbered from 1.
    const Case cases[] = {
        {{0, 1, 1}, {}},
        {{17, 1, 1}, {}},
        {{1, 1, 1}, {"acquire 1", "button 1 1 1"}},
        {{16, 128, 0}, {"acquire 16", "button 0 16 128"}},
        {{2, 129, 1}, {"acquire 2"}},
        {{2, 1000, 9}, {"acquire 2"}},
        {{2, 1001, 16384}, {"acquire 2", "axis 16384 2 49"}}, // usage 0x31
        {{2, 1008, 5}, {"acquire 2", "axis 5 2 56"}},
        {{2, 1009, 5}, {"acquire 2"}},
        {{3, 2001, 2}, {"acquire 3", "discpov 2 3 1"}},
        {{3, 2004, 2}, {"acquire 3", "discpov 2 3 4"}},
        {{3, 2011, 9000}, {"acquire 3", "contpov 9000 3 1"}},
        {{3, 2014, 9000}, {"acquire 3", "contpov 9000 3 4"}},
        {{3, 2005, 1}, {"acquire 3"}},
    };
    RelayRig rig;
    rig.joystickReady = true;
    auto client = rig.Connect(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.input.device) + " " + std::to_string(c.input.code));
        const auto message = BuildJoystickMessage(9, c.input);
        ASSERT_TRUE(rig.Deliver(client, {message.begin(), message.end()}));
        EXPECT_EQ(rig.joystick.Take(), c.calls);
    }
    // When acquiring fails, the acquire is attempted but no button is pressed.
    rig.joystick.acquires = false;
    const auto message = BuildJoystickMessage(0, {1, 1, 1});
    ASSERT_TRUE(rig.Deliver(client, {message.begin(), message.end()}));
    EXPECT_EQ(rig.joystick.Take(), std::vector<std::string>{"acquire 1"});
    // A joystick message of another size is no joystick input: the script path (plane 0 is current).
    ASSERT_TRUE(
        rig.Deliver(client, BuildClientMessage(Dtype::Joystick, 0, 0, std::vector<std::uint8_t>(8, 1))));
    EXPECT_TRUE(rig.joystick.Take().empty());
    // Exactly one script text, from the 8-byte message.
    EXPECT_EQ(rig.scriptTexts.size(), 1u);
}

TEST(ClientRelay, StreamFramingAndGarbage) {
    RelayRig rig;
    rig.aircraft = 2;
    auto client = rig.Connect(1), bystander = rig.Connect(2);
    // Two messages in one delivery are both parsed and both answered.
    auto both = BuildSubscribeSingle(2, 3);
    const auto list = BuildSubscribeList(2, "d3,m1");
    both.insert(both.end(), list.begin(), list.end());
    ASSERT_TRUE(rig.Deliver(client, both));
    EXPECT_EQ(client->Take().size(), 2u); // each registration answered
    // The list arrives in three pieces split at bytes 5 and 30. The relay buffers the partial
    // message and answers once, when it is complete.
    for (std::size_t at : {std::size_t{0}, std::size_t{5}, std::size_t{30}}) {
        const std::size_t end = at == 0 ? 5 : at == 5 ? 30 : list.size();
        ASSERT_TRUE(rig.Deliver(client, {list.begin() + static_cast<std::ptrdiff_t>(at),
                                         list.begin() + static_cast<std::ptrdiff_t>(end)}));
    }
    EXPECT_EQ(client->Take().size(), 1u);
    // The list registration replaced the single one, so only {3, 101} remain.
    EXPECT_EQ(rig.relay.Clients()[0].subscriptions, (std::vector<std::uint32_t>{3, 101}));

    // A good message, then one with a bad tag byte: the first counts, then the connection ends.
    auto bad = BuildSubscribeSingle(2, 3);
    bad[7] = 'D';
    auto good = BuildClientMessage(Dtype::Input, 2, 6, Bytes("1,2,3"));
    good.insert(good.end(), bad.begin(), bad.end());
    // Deliver returns false for the broken tag, but the Input message ahead of it had already
    // produced its script text.
    EXPECT_FALSE(rig.Deliver(client, good));
    EXPECT_EQ(rig.scriptTexts.size(), 1u);
    auto fromServer = BuildSubscribeSingle(2, 3);
    fromServer[12] = 2;
    // Each refused header ends its connection, so the next case needs the fresh bystander2.
    EXPECT_FALSE(rig.Deliver(bystander, fromServer));
    auto bystander2 = rig.Connect(3);
    auto version = BuildSubscribeSingle(2, 3);
    version[8] = 3;
    EXPECT_FALSE(rig.Deliver(bystander2, version));
}

TEST(ClientRelay, LinkStatusToAllOrToOneClient) {
    RelayRig rig;
    rig.aircraft = 4;
    auto a = rig.Connect(1), b = rig.Connect(2);
    // kAllClients reaches a and b, b's key reaches only b, and 12345 matches no key, so a gets one
    // notice and b gets two.
    rig.relay.SendLinkStatus('2', ClientRelay::kAllClients);
    rig.relay.SendLinkStatus('3', static_cast<std::int64_t>(b->Key()));
    rig.relay.SendLinkStatus('0', 12345);
    const auto toA = a->Take(), toB = b->Take();
    ASSERT_EQ(toA.size(), 1u);
    ASSERT_EQ(toB.size(), 2u);
    // The header's plane is rig.aircraft (4), and the payload is the status character itself.
    EXPECT_EQ(Headers(toA)[0], "2 9 4 0 1");
    EXPECT_EQ(Payload(toA[0]), "2");
    EXPECT_EQ(Payload(toB[1]), "3");
}

TEST(ClientRelay, ShutdownNoticeOncePerClientEvenForLateArrivals) {
    RelayRig rig;
    auto a = rig.Connect(1), b = rig.Connect(2), gone = rig.Connect(3);
    // A client closed before the shutdown gets no notice.
    rig.relay.OnClientClosed(gone);
    rig.running = false;
    auto duringTeardown = rig.Connect(4); // after running went false, before the notices
    rig.relay.SendShutdownNotices();
    // The second call sends nothing more: each client's notice goes out once.
    rig.relay.SendShutdownNotices();
    // A client connecting after the notices still gets one, without another SendShutdownNotices
    // call.
    auto late = rig.Connect(5);
    rig.relay.SendLinkStatus('0', ClientRelay::kAllClients); // nobody is left to hear it

    // Each connection ends once its notice has arrived, not by a reset that could overtake it.
    const std::string notice = "2 8 0 0 0";
    for (auto* client : {&a, &b, &duringTeardown, &late}) {
        EXPECT_EQ(Headers((*client)->Take()), std::vector<std::string>{notice});
        EXPECT_TRUE((*client)->ClosedWhenSent());
    }
    EXPECT_TRUE(gone->Take().empty());
    // Every noticed client has left the list.
    EXPECT_TRUE(rig.relay.Clients().empty());
}

TEST(ClientRelay, NothingHappensOnceNotRunning) {
    RelayRig rig;
    rig.aircraft = 2;
    auto client = rig.Connect(1);
    rig.Deliver(client, BuildSubscribeSingle(2, 3));
    client->Take();
    rig.running = false;
    EXPECT_FALSE(rig.Deliver(client, BuildSubscribeSingle(2, 3)));
    EXPECT_FALSE(
        rig.Simulator(Dtype::Indication, 2, 3, ReadFileBytes(TestDataPath("indication/a10c_WAYPT.txt"))));
    EXPECT_FALSE(rig.Simulator(Dtype::Values, 2, 22, "1,2,3,4"));
    // A refused Deliver or Simulator sends nothing and reports no plane change.
    EXPECT_TRUE(client->Take().empty());
    EXPECT_TRUE(rig.planeChanges.empty());
}

TEST(ClientRelay, ClientRowsGoIdleUniformlyAndStaleRowsLeaveOneAtATime) {
    RelayRig rig;
    std::vector<std::shared_ptr<FakeConnection>> clients;
    for (std::uint16_t port = 1; port <= 5; ++port)
        clients.push_back(rig.Connect(port));
    // The listener logs "+ address:port" for each new connection, in order.
    EXPECT_EQ(rig.listener.Take(),
              (std::vector<std::string>{"+ 127.0.0.1:1", "+ 127.0.0.1:2", "+ 127.0.0.1:3", "+ 127.0.0.1:4",
                                        "+ 127.0.0.1:5"}));
    for (const ClientRow& row : rig.relay.Rows().Rows())
        EXPECT_EQ(row.image, client_row_image::kNew);

    // Activity within this second keeps a row lit; every other row goes idle, the fourth too.
    rig.now = 1001;
    rig.Deliver(clients[1], BuildSubscribeSingle(2, 3));
    rig.relay.RefreshClientList();
    std::vector<int> images;
    for (const ClientRow& row : rig.relay.Rows().Rows())
        images.push_back(row.image);
    // Only clients[1] was active at 1001, so its row alone differs; the fourth row goes idle like
    // the rest.
    EXPECT_EQ(images, (std::vector<int>{0, 5, 0, 0, 0}));
    rig.now = 1002;
    rig.relay.RefreshClientList();
    // One second later with no activity, that row is idle too, and no listener event is raised.
    EXPECT_EQ(rig.relay.Rows().Rows()[1].image, client_row_image::kIdle);
    EXPECT_TRUE(rig.listener.Take().empty());

    // Closing removes the row at once while running; rows left behind go one per refresh.
    rig.relay.OnClientClosed(clients[0]);
    EXPECT_EQ(rig.listener.Take(), std::vector<std::string>{"- 127.0.0.1:1"});
    // Closings while not running leave the rows in place and tell the listener nothing.
    rig.running = false;
    rig.relay.OnClientClosed(clients[2]);
    rig.relay.OnClientClosed(clients[3]);
    rig.running = true;
    EXPECT_TRUE(rig.listener.Take().empty());
    // Each refresh removes one stale row, oldest first, and reports it. A third refresh finds none
    // left.
    rig.relay.RefreshClientList();
    EXPECT_EQ(rig.listener.Take(), std::vector<std::string>{"- 127.0.0.1:3"});
    rig.relay.RefreshClientList();
    EXPECT_EQ(rig.listener.Take(), std::vector<std::string>{"- 127.0.0.1:4"});
    rig.relay.RefreshClientList();
    EXPECT_TRUE(rig.listener.Take().empty());
    // Two rows remain, for clients[1] and clients[4].
    EXPECT_EQ(rig.relay.Rows().Count(), 2u);
}

} // namespace
} // namespace vantrel::test
