QUARN [
    Title: "QUARN Internet Protocols"
    Date: 1-Jan-2011
    Version: 2.7.8
    Name: 3-protocols
    File: %3-protocols.q
]
