<xsl:stylesheet version="3.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:xs="http://www.w3.org/2001/XMLSchema" exclude-result-prefixes="xs">
<xsl:output method="text"/>
<xsl:template match="/">
<xsl:for-each select="('2020-01-02T03:04:05Z', '2020-01-02T03:04:05', '2020-01-02T03:04:05.5-05:00', 'x', '2020-01-02')">
<xsl:value-of select="., . castable as xs:dateTimeStamp, xs:dateTime('2020-01-02T03:04:05+01:00') castable as xs:dateTimeStamp, xs:dateTime('2020-01-02T03:04:05') castable as xs:dateTimeStamp"/>;
</xsl:for-each>
<xsl:value-of select="xs:dateTimeStamp('2020-01-02T03:04:05.50+01:00'), xs:dateTimeStamp('2020-01-02T03:04:05Z') instance of xs:dateTimeStamp, xs:dateTimeStamp('2020-01-02T03:04:05Z') instance of xs:dateTime, xs:dateTime('2020-01-02T03:04:05Z') instance of xs:dateTimeStamp, xs:dateTimeStamp('2020-01-02T03:04:05Z') + xs:dayTimeDuration('PT1H'), xs:dateTimeStamp('2020-01-02T03:04:05Z') eq xs:dateTime('2020-01-02T04:04:05+01:00'), xs:dateTime(xs:dateTimeStamp('2020-01-02T03:04:05Z')) instance of xs:dateTimeStamp"/>
<xsl:variable name="t" as="xs:dateTimeStamp" select="xs:dateTimeStamp('2021-01-01T00:00:00Z')"/>;<xsl:value-of select="$t"/>
<xsl:value-of select="';', (xs:dateTime('2020-01-02T03:04:05Z') cast as xs:dateTimeStamp) instance of xs:dateTimeStamp"/>
<xsl:value-of select="';', string(xs:dateTimeStamp(xs:dateTime('2020-01-02T03:04:05Z')))"/>
</xsl:template>
</xsl:stylesheet>
