// Pelorim sample game: machines.
//
// The generator's body wears every kind of stage: a base map, the map's
// lightmap, a clamped decal, a reflection, an animated map and a glow.
// Stages without alpha multiply what lies below them; the reflection, the
// lamps and the glow have alpha and are added on top.

models/mapobjects/sample/generator/generator
{
	qer_editorimage models/mapobjects/sample/generator/generator_metal.jpg
	surfaceparm metalsteps
	{
		map models/mapobjects/sample/generator/generator_metal.jpg
		rgbGen identity
	}
	{
		map $lightmap
		blendfunc filter
	}
	{
		clampmap models/mapobjects/sample/generator/generator_badge.tga
		blendfunc filter
	}
	{
		map models/mapobjects/sample/common/reflection.tga
		tcGen environment
		blendfunc add
	}
	{
		animmap 2 models/mapobjects/sample/generator/generator_lamps1.tga models/mapobjects/sample/generator/generator_lamps2.tga models/mapobjects/sample/generator/generator_lamps3.tga models/mapobjects/sample/generator/generator_lamps4.tga
		blendfunc add
	}
	{
		map models/mapobjects/sample/generator/generator_glow.tga
		blendfunc add
		rgbGen wave sin 0.8 0.2 0 0.5
	}
}
