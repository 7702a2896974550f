#!/usr/bin/env node
// Stand-in for the BigBag line's PLC: an OPC UA server (security None,
// anonymous) that publishes the data blocks "SSDB_PLS_RCV" and "SSDB_PLS_SND" in
// namespace 3 and plays the PLC's side of the handshakes. Test variables of every
// built-in type live in namespace 2.
//
// Options:
//   --port N             listen on port N (default: a free port)
//   --token-lifetime MS  longest secure-channel token lifetime (server minimum 2500)
//   --max-sessions N     sessions the server keeps at once (default 10, like a
//                        small PLC); a CreateSession beyond them is refused with
//                        BadTooManySessions
//   --quiet              no diagnostics on stderr
//   --pki DIR            certificate store (default: plc-sim-pki in the temporary folder)
//   --no-control         do not read the control channel (for runs without stdin)
//
// When ready it prints "LISTENING opc.tcp://127.0.0.1:<port>" on stdout.
//
// Control channel: one JSON object per line on stdin; every command is answered
// with one JSON line on stdout: {"reply": <cmd>, "ok": true|false, ...}.
//   {"cmd":"fault","name":"<fault>","on":true|false}
//       lifebit-frozen   the PLC's life bit stops toggling
//       never-ack        dosing data are never acknowledged (Dosierdaten_OK stays false)
//       never-finish     a started dosing run never finishes
//       refuse-writes    every write is answered with BadUserAccessDenied
//       drop-connection  all client connections are cut (and new ones while on)
//   {"cmd":"bad","node":"<node id>","on":true|false}   reads of the node give BadSensorFailure
//   {"cmd":"set","node":"<node id>","value":<value>}   sets a variable as the PLC would
//   {"cmd":"get","node":"<node id>"}                   value and data type of a variable
//   {"cmd":"drop-run"}      the PLC loses a running dose and falls back to idle (status 0)
//   {"cmd":"run-fault","hold":true|false}
//       a running dose stops where it is (status stays 1) until released
//   {"cmd":"run-fault","dropAfterKg":N}
//       the next dose is lost (status 0) once N kg went out; null: none
//   {"cmd":"run-fault","refuseEnd":true|false}
//       the end of a run (command 9) is answered with BadUserAccessDenied
//   {"cmd":"run-fault","afterRunKg":N}
//       what the next doses add after their set-point (default 0.25)
//   {"cmd":"sessions"}      {"count": sessions the server holds, "created": made since start}
//   {"cmd":"quit"}
"use strict";

const net = require("net");
const os = require("os");
const path = require("path");
const readline = require("readline");
const {
    OPCUAServer,
    OPCUACertificateManager,
    Variant,
    DataType,
    VariantArrayType,
    StatusCodes,
    MessageSecurityMode,
    SecurityPolicy,
} = require("node-opcua");

const PLACES = 4;
const FAULTS = ["lifebit-frozen", "never-ack", "never-finish", "refuse-writes", "drop-connection"];

function parseArgs(argv) {
    const options = { port: 0, tokenLifetime: 600000, maxSessions: 10, quiet: false, control: true,
        pki: path.join(os.tmpdir(), "plc-sim-pki") };
    for (let i = 0; i < argv.length; ++i) {
        const arg = argv[i];
        if (arg === "--port") options.port = Number(argv[++i]);
        else if (arg === "--token-lifetime") options.tokenLifetime = Number(argv[++i]);
        else if (arg === "--max-sessions") options.maxSessions = Number(argv[++i]);
        else if (arg === "--quiet") options.quiet = true;
        else if (arg === "--pki") options.pki = argv[++i];
        else if (arg === "--no-control") options.control = false;
        else {
            process.stderr.write(`plc-sim: unknown option ${arg}\n`);
            process.exit(2);
        }
    }
    return options;
}

function freePort() {
    return new Promise((resolve, reject) => {
        const probe = net.createServer();
        probe.once("error", reject);
        probe.listen(0, "127.0.0.1", () => {
            const { port } = probe.address();
            probe.close(() => resolve(port));
        });
    });
}

function plcId(block, field, place) {
    return place === undefined
        ? `ns=3;s="${block}"."${field}"`
        : `ns=3;s="${block}"."Lagerorte"[${place}]."${field}"`;
}

// The variables of both blocks with the data types a S7 PLC would give them.
function plcVariables() {
    const list = [];
    const add = (block, field, type, value, place) => list.push({ block, field, type, value, place });
    const rcv = "SSDB_PLS_RCV";
    add(rcv, "Lifebit", DataType.Boolean, false);
    add(rcv, "Command", DataType.Int16, 0);
    add(rcv, "Silonummer", DataType.Int16, 0);
    add(rcv, "Artikelbezeichnung", DataType.String, "");
    add(rcv, "Sollwert", DataType.Float, 0);
    add(rcv, "Grobstrom", DataType.Int16, 0);
    add(rcv, "GF_Umschaltung", DataType.Float, 0);
    add(rcv, "Nachlauf", DataType.Float, 0);
    add(rcv, "Feinstrom", DataType.Int16, 0);
    for (let p = 0; p < PLACES; ++p) {
        add(rcv, "Status", DataType.Int16, 0, p);
        add(rcv, "Artikelbezeichnung", DataType.String, "", p);
        add(rcv, "Chargencode", DataType.String, "", p);
    }
    const snd = "SSDB_PLS_SND";
    add(snd, "Lifebit", DataType.Boolean, false);
    add(snd, "Status", DataType.Int16, 0);
    add(snd, "Bereit_Automatik", DataType.Boolean, true);
    add(snd, "Stoerung", DataType.Boolean, false);
    add(snd, "Waage_Stillstand", DataType.Boolean, true);
    add(snd, "Waage_Leer", DataType.Boolean, true);
    add(snd, "Container_in_Pos", DataType.Boolean, true);
    add(snd, "Materialflussfehler", DataType.Boolean, false);
    add(snd, "Bruttogewicht", DataType.Float, 42.5);
    add(snd, "Istgewicht_Dosierung", DataType.Float, 0);
    add(snd, "Nachlauf", DataType.Float, 0);
    add(snd, "Dosierdaten_OK", DataType.Boolean, false);
    for (let p = 0; p < PLACES; ++p) {
        add(snd, "Status", DataType.Int16, 0, p);
        add(snd, "Mirror_Artikelbezeichnung", DataType.String, "", p);
        add(snd, "Mirror_Chargencode", DataType.String, "", p);
        add(snd, "SN_Handmodus", DataType.Boolean, false, p);
    }
    return list;
}

// Test variables of every built-in type the client encodes, in namespace 2.
function testVariables() {
    const scalar = (name, type, value) => ({ name, type, value, rank: -1 });
    const array = (name, type, value) => ({ name, type, value, rank: 1 });
    return [
        scalar("Boolean", DataType.Boolean, true),
        scalar("SByte", DataType.SByte, -5),
        scalar("Byte", DataType.Byte, 200),
        scalar("Int16", DataType.Int16, -300),
        scalar("UInt16", DataType.UInt16, 60000),
        scalar("Int32", DataType.Int32, -70000),
        scalar("UInt32", DataType.UInt32, 4000000000),
        scalar("Int64", DataType.Int64, [0xffffffff, 0xfffffffe]),
        scalar("UInt64", DataType.UInt64, [4, 5]),
        scalar("Float", DataType.Float, 1.5),
        scalar("Double", DataType.Double, 453.85),
        scalar("String", DataType.String, "Grüße \"SSDB\".[1]"),
        scalar("DateTime", DataType.DateTime, new Date(Date.UTC(2024, 2, 1, 12, 30, 15, 250))),
        scalar("ByteString", DataType.ByteString, Buffer.from([1, 2, 3])),
        array("Int16Array", DataType.Int16, [1, 2, 3]),
        array("DoubleArray", DataType.Double, [0.5, -1.25]),
        array("StringArray", DataType.String, ["a", "b"]),
        array("ByteStringArray", DataType.ByteString, [Buffer.from([1])]),
        {
            name: "Matrix",
            type: DataType.Int32,
            rank: 2,
            value: [1, 2, 3, 4, 5, 6],
            dimensions: [2, 3],
        },
        {
            name: "NestedArray",
            type: DataType.Variant,
            rank: 1,
            value: [
                new Variant({ dataType: DataType.Int32, value: 1 }),
                new Variant({ dataType: DataType.Int32, arrayType: VariantArrayType.Array, value: [3, 4] }),
            ],
        },
    ];
}

function coerce(type, value) {
    switch (type) {
        case DataType.Boolean:
            return Boolean(value);
        case DataType.String:
            return value === null || value === undefined ? "" : String(value);
        case DataType.Float:
        case DataType.Double:
        case DataType.Int16:
        case DataType.Int32:
            return Number(value);
        default:
            return value;
    }
}

class Plc {
    constructor(log) {
        this.log = log;
        this.values = new Map(); // node id text -> { type, rank, dimensions, value }
        this.bad = new Set();
        this.faults = new Set();
        this.dosing = null; // { target, afterRun } while a run doses
        // Faults of the dosing run itself (see "run-fault").
        this.runFaults = { hold: false, dropAfterKg: null, refuseEnd: false, afterRunKg: 0.25 };
        this.tare = 42.5;
    }

    get(id) {
        return this.values.get(id).value;
    }

    // A change made by the PLC itself (not by a client write).
    set(id, value) {
        const entry = this.values.get(id);
        entry.value = coerce(entry.type, value);
    }

    variant(entry) {
        const options = { dataType: entry.type, value: entry.value };
        if (entry.rank === -1) options.arrayType = VariantArrayType.Scalar;
        if (entry.rank === 1) options.arrayType = VariantArrayType.Array;
        if (entry.rank === 2) {
            options.arrayType = VariantArrayType.Matrix;
            options.dimensions = entry.dimensions;
        }
        return new Variant(options);
    }

    bind(namespace, parent, id, browseName, entry) {
        this.values.set(id, entry);
        const variable = namespace.addVariable({
            componentOf: parent,
            browseName,
            nodeId: id,
            dataType: entry.type,
            valueRank: entry.rank,
            arrayDimensions: entry.dimensions || (entry.rank === 1 ? [0] : null),
            accessLevel: "CurrentRead | CurrentWrite",
            userAccessLevel: "CurrentRead | CurrentWrite",
            minimumSamplingInterval: 100,
        });
        variable.bindVariable(
            {
                get: () => (this.bad.has(id) ? StatusCodes.BadSensorFailure : this.variant(entry)),
                set: (variant) => this.onWrite(id, entry, variant),
            },
            true,
        );
    }

    onWrite(id, entry, variant) {
        if (this.faults.has("refuse-writes")) return StatusCodes.BadUserAccessDenied;
        if (variant.dataType !== entry.type) return StatusCodes.BadTypeMismatch;
        if (this.refusesEnd(id, variant)) return StatusCodes.BadUserAccessDenied;
        entry.value = variant.value;
        this.log(`write ${id} = ${JSON.stringify(variant.value)}`);
        this.react(id);
        return StatusCodes.Good;
    }

    // What the PLC program does when the terminal writes a variable.
    react(id) {
        for (let p = 0; p < PLACES; ++p) {
            if (id === plcId("SSDB_PLS_RCV", "Artikelbezeichnung", p)) {
                this.set(plcId("SSDB_PLS_SND", "Mirror_Artikelbezeichnung", p), this.get(id));
                if (this.get(id) === "") this.set(plcId("SSDB_PLS_SND", "Status", p), 0);
            }
            if (id === plcId("SSDB_PLS_RCV", "Chargencode", p)) {
                this.set(plcId("SSDB_PLS_SND", "Mirror_Chargencode", p), this.get(id));
            }
            if (id === plcId("SSDB_PLS_RCV", "Status", p)) {
                this.set(plcId("SSDB_PLS_SND", "Status", p), this.get(id));
            }
        }
        if (id === plcId("SSDB_PLS_RCV", "Command")) this.onCommand(this.get(id));
    }

    onCommand(command) {
        const status = plcId("SSDB_PLS_SND", "Status");
        const ok = plcId("SSDB_PLS_SND", "Dosierdaten_OK");
        const silo = this.get(plcId("SSDB_PLS_RCV", "Silonummer"));
        const target = this.get(plcId("SSDB_PLS_RCV", "Sollwert"));
        if (command === 0) {
            // Dosing data handed over: acknowledge valid ones.
            if (silo >= 1 && silo <= PLACES && target > 0 && !this.faults.has("never-ack")) {
                this.set(ok, true);
                this.set(status, 12);
            }
        } else if (command === 1 && this.get(ok)) {
            this.set(ok, false);
            this.set(status, 1);
            this.dosing = { target, afterRun: this.runFaults.afterRunKg };
        } else if (command === 7) {
            if (this.dosing) this.set(status, 13);
            this.dosing = null;
        } else if (command === 9) {
            this.dosing = null;
            this.set(ok, false);
            this.set(status, 0);
            this.set(plcId("SSDB_PLS_SND", "Istgewicht_Dosierung"), 0);
        }
    }

    refusesEnd(id, variant) {
        return this.runFaults.refuseEnd && id === plcId("SSDB_PLS_RCV", "Command") && variant.value === 9;
    }

    // One scan of the PLC program (every 100 ms): the dosing run's progress.
    scan() {
        if (!this.dosing || this.faults.has("never-finish") || this.runFaults.hold) return;
        const actualId = plcId("SSDB_PLS_SND", "Istgewicht_Dosierung");
        const step = Math.max(this.dosing.target / 10, 0.1);
        const actual = Math.min(this.get(actualId) + step, this.dosing.target);
        const dropAt = this.runFaults.dropAfterKg;
        if (dropAt !== null && actual >= dropAt) {
            this.set(actualId, dropAt);
            this.set(plcId("SSDB_PLS_SND", "Bruttogewicht"), this.tare + dropAt);
            this.runFaults.dropAfterKg = null;
            this.dropRun();
            return;
        }
        this.set(actualId, actual);
        this.set(plcId("SSDB_PLS_SND", "Bruttogewicht"), this.tare + actual);
        if (actual >= this.dosing.target) {
            this.set(actualId, actual + this.dosing.afterRun);
            this.set(plcId("SSDB_PLS_SND", "Bruttogewicht"), this.tare + actual + this.dosing.afterRun);
            this.set(plcId("SSDB_PLS_SND", "Nachlauf"), this.dosing.afterRun);
            this.set(plcId("SSDB_PLS_SND", "Status"), 11);
            this.dosing = null;
        }
    }

    // The PLC loses its run (a restart of its program, an emergency stop).
    dropRun() {
        this.dosing = null;
        this.set(plcId("SSDB_PLS_SND", "Dosierdaten_OK"), false);
        this.set(plcId("SSDB_PLS_SND", "Status"), 0);
    }

    toggleLifebit() {
        if (this.faults.has("lifebit-frozen")) return;
        const id = plcId("SSDB_PLS_SND", "Lifebit");
        this.set(id, !this.get(id));
    }
}

// Sessions created since the start, for a test that counts reconnections.
let sessionsCreated = 0;

// The client sockets, seen at TCP level, so that a fault can cut them.
const clientSockets = new Set();

function trackSockets(server) {
    for (const endpoint of server.endpoints) {
        endpoint._server.on("connection", (socket) => {
            clientSockets.add(socket);
            socket.on("close", () => clientSockets.delete(socket));
        });
    }
}

function dropConnections() {
    for (const socket of clientSockets) socket.destroy();
    clientSockets.clear();
}

function describe(entry) {
    let value = entry.value;
    if (Buffer.isBuffer(value) || ArrayBuffer.isView(value)) value = Array.from(value);
    if (value instanceof Date) value = value.toISOString();
    return { dataType: DataType[entry.type], value };
}

function handleCommand(plc, server, line) {
    let request;
    try {
        request = JSON.parse(line);
    } catch (error) {
        return { reply: "error", ok: false, error: `invalid JSON: ${error.message}` };
    }
    const reply = { reply: request.cmd, ok: true };
    switch (request.cmd) {
        case "fault":
            if (!FAULTS.includes(request.name)) return { ...reply, ok: false, error: "unknown fault" };
            if (request.on) plc.faults.add(request.name);
            else plc.faults.delete(request.name);
            if (request.name === "drop-connection" && request.on) dropConnections();
            return reply;
        case "bad":
            if (!plc.values.has(request.node)) return { ...reply, ok: false, error: "unknown node" };
            if (request.on) plc.bad.add(request.node);
            else plc.bad.delete(request.node);
            return reply;
        case "set":
            if (!plc.values.has(request.node)) return { ...reply, ok: false, error: "unknown node" };
            plc.set(request.node, request.value);
            return reply;
        case "get":
            if (!plc.values.has(request.node)) return { ...reply, ok: false, error: "unknown node" };
            return { ...reply, node: request.node, ...describe(plc.values.get(request.node)) };
        case "drop-run":
            plc.dropRun();
            return reply;
        case "run-fault":
            if ("hold" in request) plc.runFaults.hold = Boolean(request.hold);
            if ("dropAfterKg" in request) {
                plc.runFaults.dropAfterKg = request.dropAfterKg === null ? null : Number(request.dropAfterKg);
            }
            if ("refuseEnd" in request) plc.runFaults.refuseEnd = Boolean(request.refuseEnd);
            if ("afterRunKg" in request) plc.runFaults.afterRunKg = Number(request.afterRunKg);
            return { ...reply, ...plc.runFaults };
        case "sessions":
            return { ...reply, count: server.currentSessionCount, created: sessionsCreated };
        case "quit":
            return reply;
        default:
            return { ...reply, ok: false, error: "unknown command" };
    }
}

async function main() {
    const options = parseArgs(process.argv.slice(2));
    const log = options.quiet ? () => {} : (text) => process.stderr.write(`plc-sim: ${text}\n`);
    const port = options.port || (await freePort());

    const serverCertificateManager = new OPCUACertificateManager({
        rootFolder: path.join(options.pki, "PKI"),
        automaticallyAcceptUnknownCertificate: true,
    });
    const userCertificateManager = new OPCUACertificateManager({
        rootFolder: path.join(options.pki, "UserPKI"),
        automaticallyAcceptUnknownCertificate: true,
    });
    const server = new OPCUAServer({
        port,
        serverCertificateManager,
        userCertificateManager,
        host: "127.0.0.1",
        hostname: "127.0.0.1",
        resourcePath: "",
        securityModes: [MessageSecurityMode.None],
        securityPolicies: [SecurityPolicy.None],
        allowAnonymous: true,
        defaultSecureTokenLifetime: options.tokenLifetime,
        serverCapabilities: { maxSessions: options.maxSessions },
        buildInfo: { productName: "vyk plc-sim", manufacturerName: "vyk" },
    });
    await server.initialize();

    const addressSpace = server.engine.addressSpace;
    const testNamespace = addressSpace.registerNamespace("urn:vyk:plc-sim:test");
    const plcNamespace = addressSpace.registerNamespace("urn:vyk:plc-sim:plc");
    if (plcNamespace.index !== 3) throw new Error(`PLC namespace got index ${plcNamespace.index}`);

    const plc = new Plc(log);
    const objects = addressSpace.rootFolder.objects;
    const blocks = {};
    for (const block of ["SSDB_PLS_RCV", "SSDB_PLS_SND"]) {
        blocks[block] = plcNamespace.addObject({ organizedBy: objects, browseName: block, nodeId: `ns=3;s="${block}"` });
    }
    for (const v of plcVariables()) {
        const browseName = v.place === undefined ? v.field : `Lagerorte[${v.place}].${v.field}`;
        plc.bind(plcNamespace, blocks[v.block], plcId(v.block, v.field, v.place), browseName, {
            type: v.type,
            rank: -1,
            value: v.value,
        });
    }
    const testFolder = testNamespace.addObject({ organizedBy: objects, browseName: "Test", nodeId: "ns=2;s=Test" });
    for (const t of testVariables()) {
        plc.bind(testNamespace, testFolder, `ns=2;s=Test.${t.name}`, t.name, {
            type: t.type,
            rank: t.rank,
            dimensions: t.dimensions,
            value: t.value,
        });
    }

    await server.start();
    trackSockets(server);
    server.on("create_session", () => ++sessionsCreated);
    setInterval(() => plc.toggleLifebit(), 1000);
    setInterval(() => {
        plc.scan();
        if (plc.faults.has("drop-connection")) dropConnections();
    }, 100);

    process.stdout.write(`LISTENING opc.tcp://127.0.0.1:${port}\n`);

    const shutdown = async () => {
        await server.shutdown(0);
        process.exit(0);
    };
    process.on("SIGTERM", shutdown);
    process.on("SIGINT", shutdown);

    if (!options.control) return;
    const input = readline.createInterface({ input: process.stdin });
    input.on("line", (line) => {
        if (!line.trim()) return;
        const reply = handleCommand(plc, server, line);
        process.stdout.write(`${JSON.stringify(reply)}\n`);
        if (reply.reply === "quit") shutdown();
    });
    // The control channel closes when the program that started the PLC ends.
    input.on("close", shutdown);
}

main().catch((error) => {
    process.stderr.write(`plc-sim: ${error.stack || error}\n`);
    process.exit(1);
});
