<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it_IT" sourcelanguage="en">
<context>
    <name>CountdownDialog</name>
    <message>
        <location filename="../../shell/CountdownDialog.cpp" line="94"/>
        <source>Remaining time</source>
        <translation>Tempo rimanente</translation>
    </message>
    <message>
        <location filename="../../shell/CountdownDialog.cpp" line="95"/>
        <source>Message</source>
        <translation>Messaggio</translation>
    </message>
</context>
<context>
    <name>ErrorMessages</name>
    <message>
        <location filename="../../platform/ErrorMessages.cpp" line="26"/>
        <source>Cannot open file %1: %2</source>
        <translation>Impossibile aprire il file %1: %2</translation>
    </message>
    <message>
        <location filename="../../platform/ErrorMessages.cpp" line="31"/>
        <source>Cannot create file &quot;%1&quot;: %2</source>
        <translation>Impossibile creare il file «%1»: %2</translation>
    </message>
    <message>
        <location filename="../../platform/ErrorMessages.cpp" line="36"/>
        <source>Error writing to the stream</source>
        <translation>Errore di scrittura nel flusso</translation>
    </message>
    <message>
        <location filename="../../platform/ErrorMessages.cpp" line="41"/>
        <source>&apos;%1&apos; is not a valid integer value</source>
        <translation>«%1» non è un numero intero valido</translation>
    </message>
    <message>
        <location filename="../../platform/ErrorMessages.cpp" line="45"/>
        <source>Not enough timers available</source>
        <translation>Non ci sono abbastanza timer disponibili</translation>
    </message>
</context>
</TS>
