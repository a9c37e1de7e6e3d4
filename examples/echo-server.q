QUARN [
    Title: "Echo server"
    File: %echo-server.q
    Purpose: "Sends back to each client whatever it sends, serving every client at once."
]

; The port number comes from the environment (PORT); 0 takes any free port.
listener: open join tcp://: any [attempt [to integer! get-env "PORT"] 8007]
print ["Listening on port" listener/port-id]

clients: copy []
forever [
    ; The first port with something to do: the listener has a new client, a client has
    ; sent data or gone away.
    port: wait append copy clients listener
    either same? port listener [
        append clients first listener
    ] [
        either data: copy port [
            insert port data
        ] [
            close port
            remove find/only clients port
        ]
    ]
]
