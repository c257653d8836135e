#include "core/app/StandardServices.h"

#include "core/contract/AppSettings.h"
#include "core/app/CVantrelController.h"
#include "core/contract/ControllerListener.h"
#include "core/contract/ServiceRegistry.h"
#include "core/bms/FalconService.h"
#include "core/capture/FrameService.h"
#include "core/devices/JoystickService.h"
#include "core/firewall/FirewallService.h"
#include "core/net/DiscoveryService.h"
#include "core/net/IcpInputTranslator.h"
#include "core/net/PlaneStatusService.h"
#include "core/net/RelayService.h"
#include "core/serial/IcpService.h"
#include "core/sim/RunCheckService.h"
#include "core/sim/ScriptService.h"
#include "core/sim/SimulatorWindowService.h"
#include "core/platform/ServiceAnnouncer.h"
#include "core/web/WebAddresses.h"
#ifndef VANTREL_NO_WEB_CLIENT
#include "core/web/WebGateway.h"
#endif

namespace vantrel {

namespace {

// The link, the client server and the relay between them, on this machine's sockets.
RelayService::Setup RelaySetup(const ControllerEnvironment& environment, ServiceHost& host,
                               std::atomic<bool>& running, const JoystickService& joystick) {
    const Clock& clock = host.Time();
    ControllerListener& listener = host.Listener();
    RelayService::Setup relay;
    relay.running = &running;
    relay.network = environment.network;
    relay.udpTable = environment.udpTable;
    relay.clientBindAddress = environment.clientBindAddress;
    relay.clientServer = environment.clientServer;
    relay.clientServer.maxClients = host.Settings().MaxClients(environment.clientServer.maxClients);
    if (!relay.clientServer.log)
        relay.clientServer.log = [log = host.LoggerFor("net")](std::string_view line) { log.Warning(std::string(line)); };
    relay.linkEnvironment = environment.linkEnvironment;
    relay.linkEnvironment.monotonicMs = [&clock] { return clock.MonotonicMs(); };
    relay.relay.joystickReady = [&joystick] { return joystick.Ready(); };
    relay.relay.joystick = environment.joystick;
    relay.relay.indicationSeen = [&listener](const MessageHeader& header, const IndicationList& list,
                                             std::string_view text) { listener.IndicationParsed(header, list, text); };
    relay.relay.listener = &listener;
    relay.relay.nowSeconds = [&clock] { return clock.WallSeconds(); };
    relay.relay.receiveActivity = [&host] { host.AdapterTraffic(false); };
    // The web client's ICP keys for Falcon BMS take the ICP device's keystrokes.
    relay.relay.falconKey = [translator = std::make_shared<IcpInputTranslator>(environment.keys)](int key, int state) {
        translator->TranslateButton(PlaneId::F16Bms, key, state);
    };
#ifndef VANTREL_NO_WEB_CLIENT
    // A build without the web side's libraries (the mingw-w64 one) serves the companion apps alone.
    WebGateway::Setup web;
    web.names.hostName = environment.hostName;
    web.maxClients = relay.clientServer.maxClients;
    if (environment.announcer)
        web.announcedName = [announcer = environment.announcer] { return announcer->AnnouncedHostName(); };
    web.log = [log = host.LoggerFor("web")](std::string_view line) { log.Info(std::string(line)); };
    relay.front = [web](ClientRelay& clients) { return std::make_unique<WebGateway>(clients, web); };
#endif
    // Announced by name only where the server is open to the network and this machine has one:
    // a machine (or a test's namespace) with loopback alone has nothing to announce.
    if (environment.announcer && environment.clientBindAddress == kAnyAddress && environment.adapters)
        relay.clientServerOpened = [announcer = environment.announcer, adapters = environment.adapters,
                                    name = environment.hostName](std::uint16_t port) {
            if (HasNetworkAddress(*adapters)) announcer->AnnounceWeb("Vantrel on " + name, port);
        };
    return relay;
}

}  // namespace

void AddStandardServices(ServiceRegistry& services, const ControllerEnvironment& environment, ServiceHost& host,
                         std::atomic<bool>& running, RelayEvents& events, FalconMirror& mirror) {
    const auto& e = environment;
    auto& joystick = services.Add(std::make_unique<JoystickService>(e.joystick));
    auto& relay = services.Add(std::make_unique<RelayService>(RelaySetup(e, host, running, joystick), events));
    // firewalld opens the ports in the zones of the interfaces discovery announces on.
    services.Add(std::make_unique<FirewallService>(e.firewall, [&services] {
        const DiscoveryService* discovery = services.Find<DiscoveryService>();
        return discovery ? discovery->AnnouncedInterfaces() : std::vector<std::string>{};
    }));
    services.Add(std::make_unique<DiscoveryService>(e.adapters, e.discoveryDestination, relay));
    services.Add(std::make_unique<RunCheckService>(e.processes, relay));
    services.Add(std::make_unique<ScriptService>(relay, e.scriptFolders));
    services.Add(std::make_unique<PlaneStatusService>(relay));
    services.Add(std::make_unique<FrameService>(e.capture, e.encoder, e.processes, relay, host.Settings()));
    services.Add(std::make_unique<SimulatorWindowService>(e.windows, e.processes, host.Settings(), host.LoggerFor("sim")));
    services.Add(std::make_unique<IcpService>(e.serialDevices, e.keys, relay, mirror, host));
    // Set before the reader exists: the Falcon BMS DED also goes to the clients that follow it.
    mirror.OnWrite([&relay](const FalconMirror::Buffer& ded) { relay.Relay().RelayFalconDed(ded); });
    if (e.falcon) services.Add(std::make_unique<FalconService>(*e.falcon, mirror, [&relay](std::int64_t aircraft) { relay.FalconPlaneChanged(aircraft); }));
}

}  // namespace vantrel
