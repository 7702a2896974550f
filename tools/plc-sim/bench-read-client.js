#!/usr/bin/env node
// Benchmark peer: node-opcua's own client reading a list of nodes from an OPC UA
// server (the stand-in PLC) many times, one Read call for the whole list each
// time (attribute Value, maxAge 0, timestamps Both), to compare against the
// terminal's client doing the same.
//
// Usage: bench-read-client.js --url opc.tcp://127.0.0.1:PORT [--reads N] [--warmup N] NODEID...
//   --reads N   timed Read calls (default 1000)
//   --warmup N  untimed Read calls before the timed ones (default 10)
//
// Connects with security None and an anonymous session, then prints one line
//   RESULT {"reads":N,"nodes":M,"elapsedNs":T,"cpuUs":C}
// with the wall-clock time and the process's CPU time (user and system) of the
// timed reads only (connect and session excluded). Exits with 1 when connecting
// fails or any value of any read is not Good.
"use strict";

const os = require("os");
const path = require("path");
const {
    OPCUAClient,
    OPCUACertificateManager,
    MessageSecurityMode,
    SecurityPolicy,
    AttributeIds,
    StatusCodes,
} = require("node-opcua");

function parseArgs(argv) {
    const options = { url: "", reads: 1000, warmup: 10, nodes: [] };
    for (let i = 0; i < argv.length; ++i) {
        const arg = argv[i];
        if (arg === "--url") options.url = argv[++i];
        else if (arg === "--reads") options.reads = Number(argv[++i]);
        else if (arg === "--warmup") options.warmup = Number(argv[++i]);
        else options.nodes.push(arg);
    }
    if (!options.url || options.nodes.length === 0 ||
        !Number.isInteger(options.reads) || !Number.isInteger(options.warmup)) {
        process.stderr.write("usage: bench-read-client.js --url URL [--reads N] [--warmup N] NODEID...\n");
        process.exit(2);
    }
    return options;
}

async function readAll(session, nodesToRead) {
    const values = await session.read(nodesToRead, 0);
    for (let i = 0; i < values.length; ++i) {
        if (values[i].statusCode !== StatusCodes.Good) {
            throw new Error(`${nodesToRead[i].nodeId}: ${values[i].statusCode.toString()}`);
        }
    }
    if (values.length !== nodesToRead.length) {
        throw new Error(`${values.length} values for ${nodesToRead.length} nodes`);
    }
}

async function main() {
    const options = parseArgs(process.argv.slice(2));
    const client = OPCUAClient.create({
        // Its own certificate store, so that it shares no files with other runs.
        clientCertificateManager: new OPCUACertificateManager({
            rootFolder: path.join(os.tmpdir(), "plc-sim-bench-client-pki"),
            automaticallyAcceptUnknownCertificate: true,
        }),
        applicationName: "plc-sim bench read client",
        securityMode: MessageSecurityMode.None,
        securityPolicy: SecurityPolicy.None,
        endpointMustExist: false,
        connectionStrategy: { maxRetry: 0, initialDelay: 100, maxDelay: 200 },
        requestedSessionTimeout: 60000,
    });
    await client.connect(options.url);
    try {
        const session = await client.createSession();
        const nodesToRead = options.nodes.map((nodeId) => ({ nodeId, attributeId: AttributeIds.Value }));
        for (let i = 0; i < options.warmup; ++i) await readAll(session, nodesToRead);
        const cpuStart = process.cpuUsage();
        const start = process.hrtime.bigint();
        for (let i = 0; i < options.reads; ++i) await readAll(session, nodesToRead);
        const elapsedNs = process.hrtime.bigint() - start;
        const cpu = process.cpuUsage(cpuStart);
        process.stdout.write(`RESULT ${JSON.stringify({
            reads: options.reads,
            nodes: nodesToRead.length,
            elapsedNs: Number(elapsedNs),
            cpuUs: cpu.user + cpu.system,
        })}\n`);
        await session.close();
    } finally {
        await client.disconnect();
    }
}

main().then(
    () => process.exit(0),
    (error) => {
        process.stderr.write(`bench-read-client: ${error.message}\n`);
        process.exit(1);
    });
